// The AI provider presets of the settings form and the rules that turn the
// form into what the back end stores.
import type { AiConfigView, SetDeepSeekConfigInput } from "../../api/types";

export type AiProvider = "openai_compatible" | "anthropic";

export interface AiPreset {
  id: string;
  label: string;
  baseUrl: string;
  model: string;
  provider: AiProvider;
}

/** The back end's defaults for an empty base URL or model. */
export const DEFAULT_BASE_URL = "https://api.deepseek.com";
export const DEFAULT_MODEL = "deepseek-chat";
export const DEFAULT_PROVIDER: AiProvider = "openai_compatible";
export const CUSTOM_PRESET = "custom";

export const AI_PROVIDER_PRESETS: readonly AiPreset[] = [
  { id: "deepseek", label: "settings.aiPresetDeepseek", baseUrl: DEFAULT_BASE_URL, model: DEFAULT_MODEL, provider: "openai_compatible" },
  { id: "openai", label: "settings.aiPresetOpenai", baseUrl: "https://api.openai.com/v1", model: "gpt-4o", provider: "openai_compatible" },
  { id: "anthropic", label: "settings.aiPresetAnthropic", baseUrl: "https://api.anthropic.com/v1", model: "claude-sonnet-4-5", provider: "anthropic" },
  { id: "gemini", label: "settings.aiPresetGemini", baseUrl: "https://generativelanguage.googleapis.com/v1beta/openai", model: "gemini-2.5-flash", provider: "openai_compatible" },
  { id: "mistral", label: "settings.aiPresetMistral", baseUrl: "https://api.mistral.ai/v1", model: "mistral-large-latest", provider: "openai_compatible" },
  { id: "openrouter", label: "settings.aiPresetOpenrouter", baseUrl: "https://openrouter.ai/api/v1", model: "anthropic/claude-sonnet-4.5", provider: "openai_compatible" },
  { id: "groq", label: "settings.aiPresetGroq", baseUrl: "https://api.groq.com/openai/v1", model: "llama-3.3-70b-versatile", provider: "openai_compatible" },
  { id: "ollama", label: "settings.aiPresetOllama", baseUrl: "http://127.0.0.1:11434/v1", model: "llama3.1", provider: "openai_compatible" },
  { id: CUSTOM_PRESET, label: "settings.aiPresetCustom", baseUrl: "", model: "", provider: "openai_compatible" },
];

export function presetById(id: string): AiPreset {
  return AI_PROVIDER_PRESETS.find((p) => p.id === id) ?? AI_PROVIDER_PRESETS[AI_PROVIDER_PRESETS.length - 1];
}

/** The first preset that describes the stored configuration exactly, else "custom". */
export function presetIdFor(view: Pick<AiConfigView, "provider" | "baseUrl" | "model">): string {
  const match = AI_PROVIDER_PRESETS.find(
    (p) => p.provider === view.provider && p.baseUrl === view.baseUrl && p.model === view.model,
  );
  return match ? match.id : CUSTOM_PRESET;
}

export interface AiForm {
  apiKey: string;
  baseUrl: string;
  model: string;
  provider: string;
}

/** A blank key field sends no key, so the stored key stays. */
export function saveInput(form: AiForm): SetDeepSeekConfigInput {
  const key = form.apiKey.trim();
  return {
    apiKey: key === "" ? null : key,
    baseUrl: form.baseUrl.trim(),
    model: form.model.trim(),
    provider: form.provider,
  };
}
