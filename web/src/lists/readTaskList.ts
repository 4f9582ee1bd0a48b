// The page's side of reading a large task list: the channel hands each piece
// of the answer's text to a ListReader, which passes it on to the list worker
// unparsed; the worker answers with the rows the screen keeps, the first of
// them as soon as they are known. A page without workers, or whose worker
// could not start, runs the same core in place.
import type { ListReader } from "../channel/largeReplies";
import type { Task } from "../api/types";
import { invoke } from "../api/invoke";
import { createChangeReader, type ListWorkerMessage } from "./changedRows";
import {
  createListWorkerCore,
  keepsTask,
  type FromListWorker,
  type TaskFilter,
  type ToListWorker,
} from "./taskListCore";

interface Port {
  send(message: ToListWorker): void;
  listen(answer: (message: FromListWorker) => void): () => void;
  /** No read holds the port any more. */
  idle(): void;
}

function listeners() {
  const all = new Set<(message: FromListWorker) => void>();
  return {
    deliver: (message: FromListWorker) => all.forEach((listener) => listener(message)),
    listen: (listener: (message: FromListWorker) => void) => {
      all.add(listener);
      return () => void all.delete(listener);
    },
  };
}

function inPlacePort(): Port {
  const { deliver, listen } = listeners();
  return { send: createListWorkerCore(deliver), listen, idle: () => {} };
}

let port: Port | null = null;
let readsOpen = new Set<number>();

// A worker keeps the heap its last read grew (the pieces' texts and every
// row it parsed) until its own collector runs, which an idle worker's may
// not do for a long while. So a worker no read has used for this long is
// ended, and the next read starts another; reads in quick succession (a
// reload after each tick) share one.
export const IDLE_WORKER_MS = 5000;
let idleTimer: ReturnType<typeof setTimeout> | undefined;

function workerPort(): Port | null {
  if (typeof Worker === "undefined") return null;
  let worker: Worker;
  try {
    worker = new Worker(new URL("./taskList.worker.ts", import.meta.url));
  } catch {
    return null;
  }
  const { deliver, listen } = listeners();
  const fromChanges = createChangeReader();
  worker.onmessage = (event: MessageEvent<ListWorkerMessage>) => deliver(fromChanges(event.data));
  // A worker that cannot run fails the reads it holds; later ones run in place.
  worker.onerror = () => {
    worker.terminate();
    port = inPlacePort();
    const held = readsOpen;
    readsOpen = new Set();
    held.forEach((read) => deliver({ kind: "failed", read }));
  };
  const ours: Port = {
    send: (message) => worker.postMessage(message),
    listen,
    idle: () => {
      clearTimeout(idleTimer);
      idleTimer = setTimeout(() => {
        if (port !== ours || readsOpen.size > 0) return;
        worker.terminate();
        port = null;
      }, IDLE_WORKER_MS);
    },
  };
  return ours;
}

let nextRead = 1;

/**
 * A reader of one `list_tasks` answer that keeps what `filter` keeps.
 * `onFirstRows` hears the first rows kept, before the rest is read; without
 * it none are sent ahead, which spares the page a copy of them. `used`
 * tells whether the answer came in pieces through the reader at all: a small
 * answer arrives whole and parsed, and is filtered by the caller.
 */
export function taskListReader(
  filter: TaskFilter | undefined,
  onFirstRows: ((rows: Task[]) => void) | undefined,
): ListReader & { readonly used: boolean } {
  const read = nextRead++;
  let through: Port | null = null;
  let stop = () => {};
  let settle: { resolve: (rows: Task[]) => void; reject: () => void } = { resolve: () => {}, reject: () => {} };
  const result = new Promise<Task[]>((resolve, reject) => (settle = { resolve, reject }));

  const finished = () => {
    stop();
    readsOpen.delete(read);
    if (readsOpen.size === 0) through?.idle();
  };

  const open = (): Port => {
    if (through) return through;
    clearTimeout(idleTimer);
    port ??= workerPort() ?? inPlacePort();
    through = port;
    readsOpen.add(read);
    stop = through.listen((message) => {
      if (message.read !== read) return;
      if (message.kind === "first") return onFirstRows?.(message.rows);
      finished();
      if (message.kind === "rows") settle.resolve(message.rows);
      else settle.reject();
    });
    through.send({ kind: "start", read, filter, first: onFirstRows !== undefined });
    return through;
  };

  return {
    get used() {
      return through !== null;
    },
    piece: (text, from) => open().send({ kind: "piece", read, text, from }),
    end: () => {
      open().send({ kind: "end", read });
      return result;
    },
    drop: () => {
      if (!through) return;
      through.send({ kind: "drop", read });
      finished();
    },
  };
}

/**
 * The whole task list as `filter` keeps it, read off the main thread when it
 * comes in pieces. `onFirstRows`, when given, hears the first rows kept while
 * the rest is still read.
 */
export async function listTasksKept(
  filter: TaskFilter | undefined,
  onFirstRows?: (rows: Task[]) => void,
): Promise<Task[]> {
  const reader = taskListReader(filter, onFirstRows);
  const tasks = await invoke<Task[]>("list_tasks", {}, reader);
  return reader.used ? tasks : tasks.filter((task) => keepsTask(task, filter));
}
