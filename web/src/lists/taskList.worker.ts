// The list worker: parses and filters a large task list away from the page's
// main thread. Everything it does is in createListWorkerCore.
import { createListWorkerCore, type FromListWorker, type ToListWorker } from "./taskListCore";

const scope = self as unknown as {
  postMessage(answer: FromListWorker): void;
  onmessage: ((event: MessageEvent<ToListWorker>) => void) | null;
};
const handle = createListWorkerCore((answer) => scope.postMessage(answer));
scope.onmessage = (event) => handle(event.data);
