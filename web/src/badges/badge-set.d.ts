// Generated at build time from the unlocked drawings: "variant/id" → data URL.
declare module "virtual:achievement-badges" {
  const images: Readonly<Record<string, string>>;
  export default images;
}
