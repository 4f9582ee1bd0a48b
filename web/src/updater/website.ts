/**
 * The maker's web site, where an installation that cannot update itself
 * sends the user. A build setting of the front end (VITE_KV_WEBSITE_URL);
 * a placeholder on a reserved domain until the site exists.
 */
export const WEBSITE_URL: string = import.meta.env.VITE_KV_WEBSITE_URL || "https://www.kelvarion.invalid/";
