// The pages that come next; until then each route holds an empty page.
function Placeholder({ name }: { name: string }) {
  return <section className="page" data-page={name} />;
}

export const HomePage = () => <Placeholder name="home" />;
export const ModpackPage = () => <Placeholder name="modpack" />;
export const ServerPage = () => <Placeholder name="server" />;
export const ProfilesPage = () => <Placeholder name="profiles" />;
export const SettingsPage = () => <Placeholder name="settings" />;
export const NewsPage = () => <Placeholder name="news" />;
export const UpdatesPage = () => <Placeholder name="updates" />;
export const SupportPage = () => <Placeholder name="support" />;
export const AdminPage = () => <Placeholder name="admin" />;
export const SetupWizard = () => <Placeholder name="wizard" />;
