// SPDX-License-Identifier: EUPL-1.2
// The README's pictures of the page after the worked example: docs/web-wide.png (a wide screen,
// the mouse on the rendita), docs/web-dark.png (the same in the dark scheme) and
// docs/web-phone.png (360 pixels wide: after Esegui the report has come into view).
//   node web/tools/screenshots.mjs        (needs build-web/, as the tests do)
import path from 'node:path';
import { openPage, root, startBrowser } from '../tests/support.mjs';

const fields = {
    LEdit1: 'alfa', LEdit2: 'beta', LEdit3: 'abcdef12g34h567i',
    Edit1: '1000,00', Edit6: '5', Edit2: '7', Edit3: '103,29',
};
const shots = [
    { name: 'web-wide.png', viewport: { width: 1280, height: 960 }, hasTouch: false },
    { name: 'web-dark.png', viewport: { width: 1280, height: 960 }, hasTouch: false, colorScheme: 'dark' },
    { name: 'web-phone.png', viewport: { width: 360, height: 740 }, hasTouch: true },
];
const session = await startBrowser();
try {
    for (const { name, viewport, hasTouch, colorScheme = 'light' } of shots) {
        const page = await openPage(session, { viewport, hasTouch });
        await page.emulateMedia({ colorScheme });
        for (const [id, text] of Object.entries(fields)) await page.fill(`#${id}`, text);
        if (hasTouch) {
            await page.tap('#Eseguibtn');
        } else {
            await page.click('#Eseguibtn');
            await page.hover('#Edit1');
        }
        await page.waitForFunction(() => document.getElementById('StatusBar2').textContent !== '');
        await page.screenshot({ path: path.join(root, 'docs', name) });
        console.log(`docs/${name}`);
    }
} finally {
    await session.close();
}
