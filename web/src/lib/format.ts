// Dates as the player reads them: French, Paris time, "—" for anything that is not a date.
const LOCALE = 'fr-FR';
const TIME_ZONE = 'Europe/Paris';

const formats = {
  dateTime: new Intl.DateTimeFormat(LOCALE, { timeZone: TIME_ZONE, dateStyle: 'short', timeStyle: 'short' }),
  date: new Intl.DateTimeFormat(LOCALE, { timeZone: TIME_ZONE, dateStyle: 'short' }),
  dayMonth: new Intl.DateTimeFormat(LOCALE, { timeZone: TIME_ZONE, day: '2-digit', month: 'short' }),
  time: new Intl.DateTimeFormat(LOCALE, { timeZone: TIME_ZONE, timeStyle: 'medium' }),
};

export type DateInput = Date | string | number | null | undefined;

function format(kind: keyof typeof formats, value: DateInput): string {
  if (value === null || value === undefined || value === '') return '—';
  const date = value instanceof Date ? value : new Date(value);
  if (Number.isNaN(date.getTime())) return '—';
  return formats[kind].format(date);
}

export const formatDateTime = (value: DateInput) => format('dateTime', value);
export const formatDate = (value: DateInput) => format('date', value);
export const formatDayMonth = (value: DateInput) => format('dayMonth', value);
export const formatTime = (value: DateInput) => format('time', value);

export function loaderName(type: string | null | undefined): string {
  switch (type) {
    case 'neoforge':
      return 'NeoForge';
    case 'forge':
      return 'Forge';
    case 'fabric':
      return 'Fabric';
    case 'quilt':
      return 'Quilt';
    default:
      return 'Vanilla';
  }
}
