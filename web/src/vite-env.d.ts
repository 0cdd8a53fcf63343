/// <reference types="vite/client" />

declare const __ORVEX_BACKEND_BASE_URL__: string;
declare const __ORVEX_MAKER_DOMAIN__: string;
