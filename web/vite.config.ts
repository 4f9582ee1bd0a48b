import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { achievementBadges } from "./scripts/badges/vite-plugin.mjs";

// The desktop shell serves the front end from memory: the page, its entry
// script, one stylesheet, and the scripts fetched on demand (screens other
// than the first, heavy libraries, the list worker), every image inlined into
// a script. All keep Vite's content-hashed names (assets/<name>-<hash>.js),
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
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
  },
});
