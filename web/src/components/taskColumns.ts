// Widths of the task list's columns, shared by the rows and the header rows
// above them so the titles stay over their cells. The value column fits the
// widest badge: "Important" with its icon.
export const TASK_COLUMN = {
  toggle: "w-5",
  project: "w-32",
  value: "w-24",
  score: "w-14",
  time: "w-24",
  actions: "w-16",
} as const;
