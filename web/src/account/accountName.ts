// How an account is named on screen: the sidebar's account button and the
// Profile screen's card follow the same rules.

/** The e-mail address's text before its first at sign; the whole text when it has none. */
export function localPart(email: string | null | undefined): string {
  if (!email) return "";
  const at = email.indexOf("@");
  return at < 0 ? email : email.slice(0, at);
}

/** The nickname when it is a non-empty text, else the address's local part. */
export function displayName(nickname: string | null | undefined, email: string | null | undefined): string {
  return typeof nickname === "string" && nickname !== "" ? nickname : localPart(email);
}

/** The address's first character (a whole code point) in upper case, or "?" without an address. */
export function initialOf(email: string | null | undefined): string {
  if (!email) return "?";
  const first = Array.from(email)[0];
  return first.toUpperCase();
}

/** The first `max` characters (code points, as the back end counts them) of a text. */
export function limitChars(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length <= max ? text : chars.slice(0, max).join("");
}
