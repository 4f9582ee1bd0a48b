// The look of the fields, labels and messages in the dialogs' forms.
export const INPUT_CLASS =
  "h-9 w-full rounded-md border border-input bg-background px-3 text-sm placeholder:text-muted-foreground focus:outline-2 focus:outline-offset-1 aria-invalid:border-destructive";
export const TEXTAREA_CLASS =
  "w-full resize-y rounded-md border border-input bg-background px-3 py-2 text-sm placeholder:text-muted-foreground focus:outline-2 focus:outline-offset-1";
export const LABEL_CLASS = "mb-1.5 block text-sm font-medium";
export const FORM_ERROR_CLASS = "text-sm break-words text-destructive";
export const BANNER_CLASS =
  "rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm break-words text-destructive";
/**
 * The fields of a dialog's form: they scroll on a short window so the buttons
 * below them stay in reach (the smallest window is 600 px high).
 */
export const FORM_FIELDS_CLASS = "-mx-1 max-h-[calc(100vh-12rem)] space-y-4 overflow-y-auto px-1 pb-1";
