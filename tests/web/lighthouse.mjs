// Lighthouse (pinned in package.json) against a page, in the Chromium the
// tests launched, in its default mobile mode: a phone's screen, touch, a
// slow processor and network simulated. Returns each category's score,
// 0 to 1, and the audits that cost points.
import lighthouse from 'lighthouse';

export async function lighthouseScores(browser, pageUrl) {
  const port = Number(new URL(browser.wsEndpoint()).port);
  const result = await lighthouse(pageUrl, {
    port,
    output: 'json',
    logLevel: 'error',
    onlyCategories: ['performance', 'accessibility', 'best-practices', 'seo'],
  });
  const { categories, audits } = result.lhr;
  const scores = Object.fromEntries(Object.entries(categories).map(([id, c]) => [id, c.score]));
  const failing = Object.values(audits)
    .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' &&
      a.scoreDisplayMode !== 'manual' && a.scoreDisplayMode !== 'notApplicable')
    .map((a) => `${a.id} ${a.score}${a.displayValue ? ` (${a.displayValue})` : ''}`);
  return { scores, failing };
}
