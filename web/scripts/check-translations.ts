// Fails (exit 1) when the two dictionaries disagree: a key missing in either,
// an empty text, a placeholder present in one language only, a back-end
// error code without an English "errors." text, or a literal key passed to
// t(...) in the sources that the dictionaries do not hold.
import { readdirSync, readFileSync, statSync, existsSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { en } from "../src/i18n/en";
import { zhCN } from "../src/i18n/zh-CN";
import { BACKEND_ERROR_KEYS } from "../src/i18n/backendErrorKeys";

const webRoot = resolve(__dirname, "..");
const repoRoot = resolve(webRoot, "..");
const problems: string[] = [];

const placeholders = (text: string) => [...new Set([...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]))].sort();

const dictionaries = { en, "zh-CN": zhCN } as const;
for (const [name, dict] of Object.entries(dictionaries)) {
  for (const [other, otherDict] of Object.entries(dictionaries)) {
    if (name === other) continue;
    for (const key of Object.keys(otherDict)) {
      if (!Object.prototype.hasOwnProperty.call(dict, key)) problems.push(`${name}: missing key ${key}`);
    }
  }
  for (const [key, text] of Object.entries(dict)) {
    if (typeof text !== "string" || text.length === 0) problems.push(`${name}: empty text for ${key}`);
  }
}

for (const key of Object.keys(en)) {
  if (!Object.prototype.hasOwnProperty.call(zhCN, key)) continue;
  const a = placeholders(en[key]).join(",");
  const b = placeholders(zhCN[key]).join(",");
  if (a !== b) problems.push(`placeholders differ for ${key}: en {${a}} zh-CN {${b}}`);
}

function walk(dir: string, exts: string[], out: string[] = []): string[] {
  if (!existsSync(dir)) return out;
  for (const name of readdirSync(dir)) {
    if (name === "node_modules" || name === "dist" || name.startsWith(".")) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path, exts, out);
    else if (exts.some((e) => name.endsWith(e))) out.push(path);
  }
  return out;
}

// Error codes: those the back end is known to send, and every bare code that
// its sources spell out as a whole string literal, "area.code" in any area (a
// code followed by ": " and a detail is shown as it comes and needs no
// text). File names have the same shape and are told apart by their
// extension. The C++ tests run this check too (tests/unit/core).
const errorKeys = new Map<string, string>();
for (const key of BACKEND_ERROR_KEYS) errorKeys.set(key, "backend error list");
const FILE_EXTENSIONS = new Set([
  "json", "jsonl", "db", "md", "zip", "enc", "txt", "html", "js", "css", "svg", "png", "tmp", "lock",
  "log", "key", "list", "desktop",
]);
const literal = /"([a-z][a-z0-9_]*)\.([a-z][a-z0-9_]*)"/g;
for (const dir of ["src", "qor/src", "platform", "app"]) {
  for (const file of walk(join(repoRoot, dir), [".cpp", ".hpp", ".h", ".cc"])) {
    const lines = readFileSync(file, "utf8").split("\n");
    lines.forEach((line, i) => {
      for (const m of line.matchAll(literal)) {
        if (FILE_EXTENSIONS.has(m[2])) continue;
        const code = `${m[1]}.${m[2]}`;
        if (!errorKeys.has(code)) errorKeys.set(code, `${relative(repoRoot, file)}:${i + 1}`);
      }
    });
  }
}
for (const [key, where] of errorKeys) {
  if (!Object.prototype.hasOwnProperty.call(en, "errors." + key)) {
    problems.push(`no English text "errors.${key}" for the back-end error code (${where})`);
  }
}

// Literal keys used by the page.
const tCall = /\bt\(\s*(["'])([A-Za-z]+\.[\w.]+)\1/g;
for (const file of walk(join(webRoot, "src"), [".ts", ".tsx"])) {
  if (file.endsWith(".test.ts") || file.endsWith(".test.tsx")) continue;
  const text = readFileSync(file, "utf8");
  for (const m of text.matchAll(tCall)) {
    if (!Object.prototype.hasOwnProperty.call(en, m[2])) {
      problems.push(`${relative(webRoot, file)}: t("${m[2]}") has no dictionary entry`);
    }
  }
}

const keyCount = Object.keys(en).length;
if (problems.length > 0) {
  for (const p of problems) console.error("✗ " + p);
  console.error(`translation check: ${problems.length} problem(s) in ${keyCount} keys`);
  process.exit(1);
}
console.log(`translation check: ${keyCount} keys, ${errorKeys.size} back-end error codes, all present in en and zh-CN`);
