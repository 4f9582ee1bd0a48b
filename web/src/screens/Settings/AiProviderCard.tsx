import { useEffect, useState, type FormEvent } from "react";
import { Plug, Save } from "lucide-react";
import { api } from "../../api/api";
import type { AiConfigView } from "../../api/types";
import { Button } from "../../components/Button";
import { Select } from "../../components/Select";
import { translateError } from "../../i18n/translate";
import { useT } from "../../stores/localeStore";
import {
  AI_PROVIDER_PRESETS,
  DEFAULT_BASE_URL,
  DEFAULT_MODEL,
  DEFAULT_PROVIDER,
  presetById,
  presetIdFor,
  saveInput,
} from "./aiPresets";
import { INPUT_CLASS, LABEL_CLASS, MessageLine, SettingsCard, type Message } from "./SettingsCard";

/** The user's own AI provider: a preset, the key, the base URL and the model. */
export function AiProviderCard() {
  const t = useT();
  const [view, setView] = useState<AiConfigView | null>(null);
  const [apiKey, setApiKey] = useState("");
  const [baseUrl, setBaseUrl] = useState(DEFAULT_BASE_URL);
  const [model, setModel] = useState(DEFAULT_MODEL);
  const [provider, setProvider] = useState<string>(DEFAULT_PROVIDER);
  const [preset, setPreset] = useState("deepseek");
  const [saving, setSaving] = useState(false);
  const [testing, setTesting] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);

  useEffect(() => {
    let live = true;
    api.settings.getDeepseekConfig().then(
      (v) => {
        if (!live) return;
        setView(v);
        setBaseUrl(v.baseUrl);
        setModel(v.model);
        setProvider(v.provider);
        setPreset(presetIdFor(v));
      },
      (e) => live && setMessage({ kind: "err", text: translateError(t, e) }),
    );
    return () => {
      live = false;
    };
    // Read once per visit: a language change must not reset the form.
  }, []);

  const pickPreset = (id: string) => {
    const p = presetById(id);
    setPreset(p.id);
    setProvider(p.provider);
    setBaseUrl(p.baseUrl);
    setModel(p.model);
  };

  const save = async (e: FormEvent) => {
    e.preventDefault();
    setSaving(true);
    setMessage(null);
    try {
      await api.settings.setDeepseekConfig(saveInput({ apiKey, baseUrl, model, provider }));
      setApiKey("");
      const v = await api.settings.getDeepseekConfig();
      setView(v);
      setBaseUrl(v.baseUrl);
      setModel(v.model);
      setMessage({ kind: "ok", text: t("settings.saved") });
    } catch (err) {
      setMessage({ kind: "err", text: translateError(t, err) });
    } finally {
      setSaving(false);
    }
  };

  const test = async () => {
    setTesting(true);
    setMessage(null);
    try {
      const reply = await api.settings.testConnection();
      setMessage({ kind: "ok", text: String(reply) });
    } catch (err) {
      setMessage({ kind: "err", text: translateError(t, err) });
    } finally {
      setTesting(false);
    }
  };

  return (
    <SettingsCard title={t("settings.deepseekTitle")} hint={t("settings.aiProviderHint")} testId="ai-card">
      <form className="space-y-4" onSubmit={save} autoComplete="off">
        <div>
          <span className={LABEL_CLASS}>{t("settings.aiProvider")}</span>
          <Select
            value={preset}
            onChange={pickPreset}
            options={AI_PROVIDER_PRESETS.map((p) => ({ value: p.id, label: t(p.label) }))}
          />
        </div>
        <label className="block">
          <span className={LABEL_CLASS}>{t("settings.apiKey")}</span>
          <input
            type="password"
            name="apiKey"
            autoComplete="off"
            value={apiKey}
            onChange={(e) => setApiKey(e.target.value)}
            placeholder={view?.hasApiKey ? t("settings.apiKeyConfigured") : t("settings.apiKeyPlaceholder")}
            className={INPUT_CLASS}
          />
        </label>
        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
          <label className="block min-w-0">
            <span className={LABEL_CLASS}>{t("settings.baseUrl")}</span>
            <input
              name="baseUrl"
              value={baseUrl}
              onChange={(e) => setBaseUrl(e.target.value)}
              placeholder={DEFAULT_BASE_URL}
              className={INPUT_CLASS}
            />
          </label>
          <label className="block min-w-0">
            <span className={LABEL_CLASS}>{t("settings.model")}</span>
            <input
              name="model"
              value={model}
              onChange={(e) => setModel(e.target.value)}
              placeholder={DEFAULT_MODEL}
              className={INPUT_CLASS}
            />
          </label>
        </div>
        <MessageLine message={message} testId="ai-message" />
        <div className="flex flex-wrap gap-2">
          <Button type="submit" disabled={saving} data-testid="ai-save">
            <Save className="size-4" />
            {saving ? t("common.saving") : t("common.save")}
          </Button>
          <Button variant="outline" onClick={() => void test()} disabled={testing} data-testid="ai-test">
            <Plug className="size-4" />
            {testing ? t("common.testing") : t("settings.testConnection")}
          </Button>
        </div>
      </form>
    </SettingsCard>
  );
}
