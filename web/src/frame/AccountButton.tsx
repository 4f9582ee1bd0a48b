/** The account button at the foot of the sidebar; empty until the account features land. */
export function AccountButton() {
  return null;
}
