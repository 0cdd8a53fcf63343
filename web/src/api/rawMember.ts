// The exact text of one member of a JSON object, as it stands in the received body.
//
// A signed record must reach the host byte for byte: parsing and writing it again would turn 1.0 into
// 1 and round integers above 2^53, and the signature would no longer match.

class Scanner {
  pos = 0;
  constructor(readonly text: string) {}

  fail(): never {
    throw new SyntaxError(`JSON invalide à la position ${this.pos}`);
  }

  space(): void {
    while (this.pos < this.text.length && ' \t\n\r'.includes(this.text[this.pos]!)) this.pos++;
  }

  expect(char: string): void {
    if (this.text[this.pos] !== char) this.fail();
    this.pos++;
  }

  string(): string {
    const start = this.pos;
    this.expect('"');
    while (this.pos < this.text.length) {
      const c = this.text[this.pos]!;
      if (c === '"') {
        this.pos++;
        return JSON.parse(this.text.slice(start, this.pos)) as string;
      }
      this.pos += c === '\\' ? 2 : 1;
    }
    return this.fail();
  }

  // Skips one value of any kind and leaves the position after it.
  value(): void {
    this.space();
    const c = this.text[this.pos];
    if (c === '"') {
      this.string();
    } else if (c === '{') {
      this.pos++;
      this.space();
      if (this.text[this.pos] === '}') {
        this.pos++;
        return;
      }
      for (;;) {
        this.space();
        this.string();
        this.space();
        this.expect(':');
        this.value();
        this.space();
        if (this.text[this.pos] === ',') this.pos++;
        else return this.expect('}');
      }
    } else if (c === '[') {
      this.pos++;
      this.space();
      if (this.text[this.pos] === ']') {
        this.pos++;
        return;
      }
      for (;;) {
        this.value();
        this.space();
        if (this.text[this.pos] === ',') this.pos++;
        else return this.expect(']');
      }
    } else {
      const m = /^(?:-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?|true|false|null)/.exec(this.text.slice(this.pos));
      if (!m) this.fail();
      this.pos += m[0].length;
    }
  }
}

// The text of `key` in the top-level object of `json`; the last one when repeated (as JSON.parse
// keeps), undefined when absent. Throws on text that is not JSON.
export function rawMemberText(json: string, key: string): string | undefined {
  const s = new Scanner(json);
  s.space();
  s.expect('{');
  s.space();
  let found: string | undefined;
  if (s.text[s.pos] === '}') return undefined;
  for (;;) {
    s.space();
    const name = s.string();
    s.space();
    s.expect(':');
    s.space();
    const start = s.pos;
    s.value();
    if (name === key) found = json.slice(start, s.pos);
    s.space();
    if (s.text[s.pos] === ',') s.pos++;
    else {
      s.expect('}');
      return found;
    }
  }
}
