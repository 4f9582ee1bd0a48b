/**
 * The account service the back end uses until it tells otherwise: shown only
 * before the first status arrives. A build setting of the front end
 * (VITE_KV_QOR_SERVER_URL), matching the back end's default; a placeholder on
 * a reserved domain until the service exists.
 */
export const DEFAULT_SERVER_URL: string = import.meta.env.VITE_KV_QOR_SERVER_URL || "https://accounts.kelvarion.invalid";
