import { Component, Fragment, type ErrorInfo, type ReactNode } from 'react';
import { shellLogs, shellTexts } from '../i18n/fr';

interface PageErrorBoundaryProps {
  // The page being shown: a new one clears a failure of the one before.
  resetKey: string;
  children: ReactNode;
}

interface PageErrorBoundaryState {
  failed: boolean;
  resetKey: string;
  // Bumped by "Recharger la page": the page is mounted anew, with fresh state.
  mount: number;
}

// A page that throws while rendering is replaced by a short text and a way to mount it again; what
// surrounds the boundary (the frame, the title bar, the window buttons) stays as it was.
export class PageErrorBoundary extends Component<PageErrorBoundaryProps, PageErrorBoundaryState> {
  state: PageErrorBoundaryState = { failed: false, resetKey: this.props.resetKey, mount: 0 };

  static getDerivedStateFromError(): Partial<PageErrorBoundaryState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(
    props: PageErrorBoundaryProps,
    state: PageErrorBoundaryState,
  ): Partial<PageErrorBoundaryState> | null {
    return props.resetKey === state.resetKey ? null : { failed: false, resetKey: props.resetKey };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(shellLogs.pageRenderFailed, error, info.componentStack);
  }

  private readonly reload = () => this.setState((s) => ({ failed: false, mount: s.mount + 1 }));

  render() {
    if (this.state.failed) {
      return (
        <section className="page page-failed" role="alert">
          <p>{shellTexts.pageFailed}</p>
          <button type="button" className="ou-btn ou-btn-primary" onClick={this.reload}>
            {shellTexts.reloadPage}
          </button>
        </section>
      );
    }
    return <Fragment key={this.state.mount}>{this.props.children}</Fragment>;
  }
}
