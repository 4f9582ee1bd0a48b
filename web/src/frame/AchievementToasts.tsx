/** The stack of achievement toasts fed by toastStore; drawn once the toasts land. */
export function AchievementToasts() {
  return null;
}
