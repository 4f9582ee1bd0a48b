/** The preset icons of the project form, in their grid order. Three end with U+FE0F, which is part of the icon. */
export const PROJECT_ICON_PRESETS: readonly string[] = [
  "📁", "💼", "💻", "🎨", "📚", "🏃", "🎯", "🧪",
  "🚀", "💰", "🏠", "🎮", "✍️", "📈", "🧠", "🌱",
  "🎵", "🛠️", "❤️", "⭐", "📝", "🔧", "🎓", "☕",
];

export const DEFAULT_PROJECT_ICON = "📁";
