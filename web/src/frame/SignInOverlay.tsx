/** The overlay of a sign-in handed over from the web site, driven by signInStore. */
export function SignInOverlay() {
  return null;
}
