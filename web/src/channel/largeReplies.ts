// Large answers. Above a size the back end keeps an answer and replies with
// {"large": id} instead; the page then takes it piece by piece, each piece
// a message of its own, so the shell never converts and copies tens of
// megabytes in one turn of its UI thread.
//
// A piece is a mark and a text: "+" and a piece with more to come, "." and
// the last one, or "!" and the answer the command ended with instead. A
// whole answer's pieces are joined and parsed once all are here. A list's
// ({"large": id, "list": true}) are runs of whole elements, each parsed as
// it comes while the command still writes the rest; or, when the caller
// brings a ListReader, handed to it unparsed as they come.
import type { Transport } from "./transport";

/** The answer of a call, as the back end writes it. */
export type Answer = { ok?: unknown; error?: unknown; large?: unknown; list?: unknown };

/**
 * Takes a list's pieces in place of the page: each piece as it comes, its
 * run of whole elements (or none) being `text` from `from` on, then `end`
 * for the list's value. `drop` means no more pieces come: the command
 * failed, or its answer could not be read.
 */
export interface ListReader {
  // The piece comes with its mark still in front: cutting it off here would
  // make the page copy a megabyte of text before handing it on.
  piece(text: string, from: number): void;
  end(): Promise<unknown>;
  drop(): void;
}

export async function takeLarge(
  send: Transport,
  name: string,
  id: string,
  list: boolean,
  reader?: ListReader,
): Promise<Answer> {
  const into = list ? reader : undefined;
  try {
    return await takePieces(send, name, id, list, into);
  } catch (e) {
    into?.drop();
    throw e;
  }
}

async function takePieces(send: Transport, name: string, id: string, list: boolean, reader?: ListReader): Promise<Answer> {
  const failed = `command ${name}: its reply could not be read`;
  const parsed = (text: string): unknown => {
    try {
      return JSON.parse(text);
    } catch {
      throw failed;
    }
  };
  const pieces: unknown[] = [];
  const ask = () => {
    const asked = send({ piece: id });
    asked.catch(() => {}); // read by the loop, unless a parse failed first
    return asked;
  };
  let next = ask();
  for (;;) {
    let piece: unknown;
    try {
      piece = await next;
    } catch {
      throw failed;
    }
    const mark = typeof piece === "string" ? piece[0] : "";
    const text = piece as string;
    if (mark === "!") {
      reader?.drop();
      return parsed(text.slice(1)) as Answer;
    }
    if (mark !== "+" && mark !== ".") throw failed;
    // The next piece is on its way while this one is read.
    if (mark === "+") next = ask();
    if (reader) reader.piece(text, 1);
    else if (!list) pieces.push(text.slice(1));
    else if (text.length > 1) pieces.push(parsed("[" + text.slice(1) + "]"));
    if (mark === ".") break;
  }
  if (reader) {
    try {
      return { ok: await reader.end() };
    } catch {
      throw failed;
    }
  }
  if (list) return { ok: ([] as unknown[]).concat(...(pieces as unknown[][])) };
  // The pieces are let go before the parse: it allocates as much again, and
  // may collect them on the way.
  const text = pieces.join("");
  pieces.length = 0;
  return parsed(text) as Answer;
}
