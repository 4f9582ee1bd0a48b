// The list worker: parses and filters a large task list away from the page's
// main thread. Everything it does is in createListWorkerCore; its lists go
// to the page as changes from the one before (changedRows.ts).
import { createChangeSender, transferOf, type ListWorkerMessage } from "./changedRows";
import { createListWorkerCore, type ToListWorker } from "./taskListCore";

const scope = self as unknown as {
  postMessage(message: ListWorkerMessage, transfer: Transferable[]): void;
  onmessage: ((event: MessageEvent<ToListWorker>) => void) | null;
};
const asChanges = createChangeSender();
const handle = createListWorkerCore((answer) => {
  const message = asChanges(answer);
  scope.postMessage(message, transferOf(message));
});
scope.onmessage = (event) => handle(event.data);
