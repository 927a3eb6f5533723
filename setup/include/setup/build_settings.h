// Addresses that belong to the product's maker, set when the setup is built
// (CMake cache variables of setup/); the defaults lie under a reserved
// example domain.
#ifndef SETUP_BUILD_SETTINGS_H_
#define SETUP_BUILD_SETTINGS_H_

#ifndef MIRELANTA_SETUP_HOME_PAGE
#define MIRELANTA_SETUP_HOME_PAGE "https://www.example.com/"
#endif
#ifndef MIRELANTA_SETUP_SERVICE_PACK_PAGE
#define MIRELANTA_SETUP_SERVICE_PACK_PAGE "https://www.example.com/gb/mirelanta-service-pack.html"
#endif
// "%k57" follows the language code.
#ifndef MIRELANTA_SETUP_DOWNLOAD_PAGE
#define MIRELANTA_SETUP_DOWNLOAD_PAGE "https://www.example.com/%k57/download.html"
#endif
#ifndef MIRELANTA_SETUP_SUPPORT_MAIL
#define MIRELANTA_SETUP_SUPPORT_MAIL "support@example.com"
#endif
// Opened when a file to be replaced is in use.
#ifndef MIRELANTA_SETUP_FILE_IN_USE_PAGE
#define MIRELANTA_SETUP_FILE_IN_USE_PAGE "https://www.example.com/faq/01/error-file-in-use.html"
#endif

// The customer page's host; the setup appends
// "/uninstall-stat/<language>/<product>-<version>.html".
#ifndef MIRELANTA_SETUP_CUSTOMER_HOST
#define MIRELANTA_SETUP_CUSTOMER_HOST "https://www.example.com"
#endif

#endif  // SETUP_BUILD_SETTINGS_H_
