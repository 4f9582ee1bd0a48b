/**
 * True for icon texts that name an image rather than an emoji: a
 * "data:image/" URL, a Windows absolute path, a path under "icons", or a
 * file name ending in .png, .jpg or .jpeg (any case).
 */
export function isImageIcon(icon: string | null | undefined): boolean {
  if (!icon) return false;
  return (
    icon.startsWith("data:image/") ||
    /^[A-Za-z]:[\\/]/.test(icon) ||
    /^icons[\\/]/.test(icon) ||
    /\.(png|jpe?g)$/i.test(icon)
  );
}

/**
 * The image source of an icon: data URLs as they are, file paths through the
 * shell's "asset" protocol.
 */
export function iconImageSrc(icon: string): string {
  if (icon.startsWith("data:")) return icon;
  return "asset://localhost/" + encodeURIComponent(icon);
}
