import { communityUrl } from '../../config/hosts';
import { supportTexts as t } from '../../i18n/support';
import { openExternal } from '../../native';

// The common questions; an answer's link opens in the browser.
export function SupportFaq() {
  return (
    <section className="support-faq" aria-labelledby="support-faq">
      <h2 id="support-faq">{t.faqTitle}</h2>
      <div className="support-faq-grid">
        {t.faq(communityUrl).map((item) => (
          <article key={item.q} className="card support-faq-card">
            <h3>{item.q}</h3>
            <p>
              {item.a.length === 1 ? (
                item.a[0]
              ) : (
                <>
                  {item.a[0]}
                  <a
                    href={item.a[1]}
                    onClick={(e) => {
                      e.preventDefault();
                      openExternal(item.a[1]!);
                    }}
                  >
                    {item.a[1]}
                  </a>
                  {item.a[2]}
                </>
              )}
            </p>
          </article>
        ))}
      </div>
    </section>
  );
}
