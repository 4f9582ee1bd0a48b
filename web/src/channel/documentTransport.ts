// The desktop shell's transport. Only a script of the shell's own, in a
// script world apart from the page's, can post to the back end; the page
// reaches it through events on the document, and only strings cross between
// the two worlds. A call goes as "kelvarion:call" (the JSON text of the
// message with the call's id); its answer comes back as
// "kelvarion:answer-to" (the call's id) followed at once by
// "kelvarion:reply" (the answer's text) or "kelvarion:failure" (the
// channel's own error). The id travels apart so that a long text crosses as
// it is: joined to anything, it would be copied once more.
import type { ChannelMessage, Transport } from "./transport";

export function documentTransport(doc: Document = document): Transport {
  const pending = new Map<number, { resolve: (text: string) => void; reject: (text: string) => void }>();
  let nextCall = 1;

  let answerTo: number | null = null;
  function settle(event: Event, failed: boolean) {
    const id = answerTo;
    answerTo = null;
    const text = (event as CustomEvent<unknown>).detail;
    if (typeof text !== "string" || id === null) return;
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (failed) call.reject(text);
    else call.resolve(text);
  }
  doc.addEventListener("kelvarion:answer-to", (e) => {
    const id = (e as CustomEvent<unknown>).detail;
    answerTo = typeof id === "string" ? Number(id) : null;
  });
  doc.addEventListener("kelvarion:reply", (e) => settle(e, false));
  doc.addEventListener("kelvarion:failure", (e) => settle(e, true));

  return (message: ChannelMessage) => {
    const id = nextCall++;
    const detail = JSON.stringify({ ...message, id });
    return new Promise<string>((resolve, reject) => {
      pending.set(id, { resolve, reject });
      doc.dispatchEvent(new CustomEvent("kelvarion:call", { detail }));
    });
  };
}
