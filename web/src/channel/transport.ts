// What the page interface sends to the back end, and the one seam between
// the page interface and the desktop shell: a transport carries one message
// and hands back the answer's text. The shell's own transport is
// documentTransport.ts; tests and the preview put a fake in its place.

/** A call of a command by name, or a request for the next piece of a large answer. */
export type ChannelMessage = { cmd: string; args: unknown } | { piece: string };

/**
 * Carries one message and resolves with the text that answers it: the JSON
 * text {"ok": value}, {"error": text} or {"large": id} for a call, a marked
 * piece for a piece request, or "" when the back end never answered.
 * Rejects with a text when the channel itself failed.
 */
export type Transport = (message: ChannelMessage) => Promise<string>;
