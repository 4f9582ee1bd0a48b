import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { achievementBadges } from "./scripts/badges/vite-plugin.mjs";

// The desktop shell serves the front end from memory: the page, one script and
// one stylesheet, every image inlined into the script. The script and the
// stylesheet keep Vite's content-hashed names (assets/index-<hash>.js/.css),
// so a web view never mixes a cached file with a newer build; the executable
// embeds whatever the build wrote, under whatever names.
export default defineConfig({
  base: "./",
  plugins: [react(), tailwindcss(), achievementBadges()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: () => true,
    cssCodeSplit: false,
    modulePreload: false,
    sourcemap: false,
    copyPublicDir: false,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
  },
});
