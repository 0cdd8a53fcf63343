// Nothing but the page root: what a route costs with no page work at all.
export default function BarePage() {
  return <section className="page" data-page="__bare" />;
}
