// Writes the compiled-in asset table from the page build's output: every file Brotli-compressed under
// its URL path, the SHA-256 source of every module script, and the hashes of each HTML page's inline
// scripts.
//
//   node assets_generate.mjs <dist dir> <output .cpp>
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const [distDir, outFile] = process.argv.slice(2);
if (!distDir || !outFile) {
  console.error('usage: assets_generate.mjs <dist dir> <output .cpp>');
  process.exit(2);
}

function walk(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = join(dir, entry.name);
    return entry.isDirectory() ? walk(full) : [full];
  });
}

const textExtensions = ['.html', '.js', '.mjs', '.css', '.json', '.svg', '.txt'];

function compress(bytes, key) {
  const text = textExtensions.some((ext) => key.endsWith(ext));
  const mode = key.endsWith('.woff2') || key.endsWith('.woff') ? constants.BROTLI_MODE_FONT
    : text ? constants.BROTLI_MODE_TEXT : constants.BROTLI_MODE_GENERIC;
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_MODE]: mode,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
}

function cspSource(bytes) {
  return `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;
}

// Inline scripts of an HTML page: <script> elements without a src attribute.
function inlineScriptHashes(html) {
  const hashes = [];
  const re = /<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi;
  for (const match of html.matchAll(re)) {
    if (/\bsrc\s*=/i.test(match[1])) continue;
    hashes.push(cspSource(Buffer.from(match[2], 'utf8')));
  }
  return hashes;
}

function cppString(text) {
  return JSON.stringify(text);  // our keys and hashes are plain ASCII without backslashes
}

function byteArray(name, bytes) {
  const lines = [];
  for (let i = 0; i < bytes.length; i += 40) lines.push(Array.from(bytes.subarray(i, i + 40)).join(','));
  return `alignas(16) constexpr std::uint8_t ${name}[] = {\n${lines.join(',\n')}};\n`;
}

const files = walk(distDir)
  .map((full) => ({ full, key: '/' + relative(distDir, full).split(sep).join('/') }))
  .sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
if (!files.some((f) => f.key === '/index.html')) {
  console.error(`assets_generate: ${distDir} has no index.html`);
  process.exit(1);
}

const arrays = [];
const entries = [];
const scriptHashes = [];
const pages = [];
files.forEach(({ full, key }, i) => {
  const bytes = readFileSync(full);
  const packed = compress(bytes, key);
  arrays.push(byteArray(`kData${i}`, packed));
  entries.push(`    Asset{${cppString(key)}, content_type_for(${cppString(key)}), {kData${i}, sizeof kData${i}}, ${bytes.length}},`);
  if (key.endsWith('.js') || key.endsWith('.mjs')) scriptHashes.push(cspSource(bytes));
  if (key.endsWith('.html')) pages.push({ key, hashes: inlineScriptHashes(bytes.toString('utf8')) });
});

const pageArrays = pages.map((p, i) =>
  `constexpr std::array<std::string_view, ${p.hashes.length}> kInline${i}{${p.hashes.map(cppString).join(', ')}};\n`);
const pageEntries = pages.map((p, i) => `    PageScriptHashes{${cppString(p.key)}, kInline${i}},`);

const out = `// Generated from the page build by cmake/assets_generate.mjs; do not edit.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/assets/asset_table.hpp"
#include "app/assets/content_type.hpp"

namespace orvex::assets {

namespace {

${arrays.join('\n')}
constexpr std::array<Asset, ${entries.length}> kAssets{
${entries.join('\n')}
};

constexpr std::array<std::string_view, ${scriptHashes.length}> kScriptHashes{
${scriptHashes.map((h) => `    ${cppString(h)},`).join('\n')}
};

${pageArrays.join('')}
constexpr std::array<PageScriptHashes, ${pages.length}> kPages{
${pageEntries.join('\n')}
};

}  // namespace

std::span<const Asset> asset_table() { return kAssets; }
std::span<const std::string_view> script_hashes() { return kScriptHashes; }
std::span<const PageScriptHashes> page_script_hashes() { return kPages; }

}  // namespace orvex::assets
`;

mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, out);
