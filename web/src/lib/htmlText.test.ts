import { describe, expect, it } from 'vitest';
import { htmlToText } from './htmlText';

describe('htmlToText', () => {
  it.each([
    ['nothing', undefined, ''],
    ['empty', '', ''],
    ['paragraphs and a list', '<p>Un</p><p>Deux</p><ul><li>a</li></ul>', 'Un\n\nDeux\n\n• a'],
    ['decoded once', '&amp;lt;', '&lt;'],
    ['every reference', '&nbsp;&amp;&lt;&gt;&quot;&#039;&#39;', `&<>"''`],
    ['script and style dropped with their content', '<SCRIPT>alert(1)</script><style>\np{}\n</Style>ok', 'ok'],
    ['line breaks of every form', 'a<br>b<br/>c<BR />d', 'a\nb\nc\nd'],
    ['list items with attributes', '<ul><li class="x">un</li><li>deux</li></ul>', '• un\n• deux'],
    ['runs of line feeds cut to two', '<p>a</p>\n\n\n<p>b</p>', 'a\n\nb'],
    ['remaining tags removed, text kept', '<div><b>gras</b> <a href="x">lien</a></div>', 'gras lien'],
  ])('%s', (_name, html, text) => {
    expect(htmlToText(html)).toBe(text);
  });
});
