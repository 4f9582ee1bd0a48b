// When a sign-in handed over from the web site may go ahead by itself. Any
// page the user visits can open a sign-in link, and a session swapped
// silently would send this user's backups to someone else's account. So the
// page goes ahead on its own only when nobody is signed in and the user
// started the web-site sign-in from this app a short while ago; otherwise the
// overlay asks first. The back end holds the signed-in session it received
// until the page answers.
import { api } from "../api/api";
import { errorText } from "../api/invoke";
import type { QorStatus } from "../api/types";
import { useSignInStore } from "../stores/signInStore";

/** Local-storage key of the time (ms since the epoch) the web-site sign-in was last started here. */
export const WEBSITE_SIGNIN_KEY = "kv-website-signin-at";
export const CONSENT_WINDOW_MS = 15 * 60 * 1000;

// Kept in memory only when the web view's storage refuses the write. Storage
// matters for a link that starts the program afresh after the user opened the
// web site from an earlier run.
let startedInMemory: number | null = null;

/** Notes that the user has just started the web-site sign-in from this app. */
export function rememberWebsiteSignIn(now: number = Date.now()): void {
  try {
    window.localStorage.setItem(WEBSITE_SIGNIN_KEY, String(now));
    startedInMemory = null;
  } catch {
    startedInMemory = now;
  }
}

function forgetWebsiteSignIn(): void {
  startedInMemory = null;
  try {
    window.localStorage.removeItem(WEBSITE_SIGNIN_KEY);
  } catch {
    // Nothing stored, nothing to forget.
  }
}

function startedAt(): number | null {
  try {
    const text = window.localStorage.getItem(WEBSITE_SIGNIN_KEY);
    if (text !== null) {
      const at = Number(text);
      return Number.isFinite(at) ? at : null;
    }
  } catch {
    // Unreadable storage: only memory can know.
  }
  return startedInMemory;
}

/** True when the web-site sign-in was started here within the last 15 minutes (a time ahead of the clock does not count). */
export function startedRecently(now: number = Date.now()): boolean {
  const at = startedAt();
  return at !== null && at <= now && now - at <= CONSENT_WINDOW_MS;
}

// A request is handled once: the event and the status poll may both report it.
let handling = false;
// Grows with every answer, so a status reply asked for before the answer
// cannot bring the question back.
let answers = 0;

/** The mark a status poll takes before it asks, for `noticePendingSignIn`. */
export function answerMark(): number {
  return answers;
}

async function nobodySignedIn(): Promise<boolean> {
  try {
    return (await api.qor.status()).loggedIn === false;
  } catch {
    return false;
  }
}

/** A sign-in for `email` waits: go ahead when the rule allows it, else ask. */
export async function handleSignInRequest(email: string): Promise<void> {
  if (handling) return;
  const store = useSignInStore.getState();
  if (store.phase === "confirm" && store.email === email) return;
  handling = true;
  try {
    if (startedRecently() && (await nobodySignedIn())) {
      forgetWebsiteSignIn();
      await answerSignIn(true);
    } else {
      useSignInStore.getState().ask(email);
    }
  } finally {
    handling = false;
  }
}

/**
 * A status whose request began before the last answer is old news; any other
 * that names a waiting sign-in is handled like the event, so a sign-in whose
 * event came before the page listened (a link that started the program) is
 * not lost.
 */
export function noticePendingSignIn(status: QorStatus, mark: number): void {
  const email = status.pendingSignIn;
  if (typeof email !== "string" || email === "" || mark !== answers) return;
  if (useSignInStore.getState().phase === "failed") return;
  void handleSignInRequest(email);
}

/** The user's (or the rule's) answer: sign in as the waiting account, or drop it. */
export async function answerSignIn(accept: boolean): Promise<void> {
  answers += 1;
  const store = useSignInStore.getState();
  if (!accept) {
    store.dismiss();
    try {
      await api.qor.confirmSignIn(false);
    } catch {
      // Nothing was signed in either way.
    }
    return;
  }
  store.start();
  try {
    await api.qor.confirmSignIn(true);
    useSignInStore.getState().ok();
  } catch (e) {
    useSignInStore.getState().fail(errorText(e));
  }
}
