// Commands of the desktop shell that the page calls outside the `api` table.
import { invoke } from "./invoke";

export type UpdateCapability = "full" | "website";

/** "full" when updates install inside the program; a failure counts as "website". */
export async function getUpdateCapability(): Promise<UpdateCapability> {
  try {
    const reply = await invoke<string>("get_update_capability");
    return reply === "full" ? "full" : "website";
  } catch {
    return "website";
  }
}

/** The program's version; a failure counts as the empty text. */
export async function appVersion(): Promise<string> {
  try {
    const v = await invoke<string>("plugin:app|version");
    return typeof v === "string" ? v : "";
  } catch {
    return "";
  }
}

/** Restarts the program; a failure is ignored. */
export async function restartApp(): Promise<void> {
  try {
    await invoke("plugin:process|restart");
  } catch {
    // The caller keeps offering the restart.
  }
}

const EXTERNAL_SCHEMES = /^(https?|mailto|tel):/i;

/** True for the URLs the system may open: http, https, mailto and tel. */
export function isExternalUrl(url: string): boolean {
  return EXTERNAL_SCHEMES.test(url.trim());
}

/**
 * Opens a URL in the system's default handler. The page never navigates its
 * own window: when the command fails, the address goes to a new browsing
 * context, which the shell hands to the system as well.
 */
export async function openUrl(url: string): Promise<void> {
  try {
    await invoke("open_url", { url });
  } catch {
    try {
      window.open(url, "_blank", "noopener,noreferrer");
    } catch {
      // Nothing else can open it.
    }
  }
}
