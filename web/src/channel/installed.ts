// Imported first by the page's entry, so that window.__KELVARION__ is in
// place before any other module of the front end runs.
import { documentTransport } from "./documentTransport";
import { installPageInterface } from "./pageInterface";

installPageInterface(documentTransport());
