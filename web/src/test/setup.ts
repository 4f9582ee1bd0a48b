import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { loadDictionary } from "../i18n/translate";

// The page fetches the Chinese dictionary when the language is chosen; tests
// switch languages by setting the store, so it is at hand from the start.
await loadDictionary("zh-CN");

afterEach(() => {
  cleanup();
  delete window.__KELVARION__;
});
