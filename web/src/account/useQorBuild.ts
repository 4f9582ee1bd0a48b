import { useEffect, useState } from "react";
import { api } from "../api/api";

/**
 * Asks `is_qor_build` once for the component that uses it: null until it has
 * answered, then its answer; a failure counts as false.
 */
export function useQorBuild(): boolean | null {
  const [edition, setEdition] = useState<boolean | null>(null);
  useEffect(() => {
    let alive = true;
    api.qor.isQorBuild().then(
      (v) => alive && setEdition(v === true),
      () => alive && setEdition(false),
    );
    return () => {
      alive = false;
    };
  }, []);
  return edition;
}
