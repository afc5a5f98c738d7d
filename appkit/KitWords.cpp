/*
 * Turns the kit's English texts into the current kit language by looking them up in tables
 * compiled into the program. The English text itself is the key: kitWords asks translationOf,
 * which takes the language from kitLanguage, finds its row with rowNamed and searches that row's
 * pairs. A miss at either step ends in the English text, so a caller never has to handle a failed
 * lookup. The language comes from the one process-wide setting when it is filled, and otherwise
 * from the system's language, read once. Tags from the system and from setKitLanguage go through
 * kitLanguageCode, which reduces them to a code that has a row. The language is looked up again on
 * each call, so a change shows in the next text fetched, while strings already returned keep their
 * old wording.
 */
#include "appkit/KitWords.h"

#include "dorvel/i18n/SystemLanguage.h"

#include <cstring>

namespace vantrel::appkit
{
namespace
{
// Every row lists the same English texts in the same order, so a row reads against any other.
constexpr KitWordPair german[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Klicken für Updates" },
    { "Check for updates",
      "Nach Updates suchen" },
    { "Automatically, once a day",
      "Automatisch, einmal am Tag" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Fragt GitHub nach der neuesten Version. An uns wird nichts gesendet." },
    { githubPrivacyText,
      "Die Anfrage geht an die Server von GitHub; sie sehen Ihre IP-Adresse sowie Namen und Version dieses Produkts. An uns gelangt nichts, und die Versionen werden hier auf Ihrem Rechner verglichen." },
    { "Asks {site} for the latest release.",
      "Fragt {site} nach der neuesten Version." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "Die Anfrage geht an {site}, die Website des Herstellers; sie sieht Ihre IP-Adresse sowie Namen und Version dieses Produkts. Sonst wird nichts gesendet, und die Versionen werden hier auf Ihrem Rechner verglichen." },
    { "Like the app?",
      "Gefällt Ihnen die App?" },
    { "Close",
      "Schließen" },
    { "Copy build stamp",
      "Build-Stempel kopieren" },
    { "copied",
      "kopiert" },
    { "Checking for updates",
      "Suche nach Updates" },
    { "Could not check (offline?)",
      "Prüfung fehlgeschlagen (offline?)" },
    { "Up to date",
      "Aktuell" },
    { "Update available: v{version}, download",
      "Update verfügbar: v{version}, herunterladen" },
    { "Latest release: v{version}, download",
      "Neueste Version: v{version}, herunterladen" },
    { "Download",
      "Herunterladen" },
};

// Addresses the reader with the polite plural (вашу, вашому), and the button texts are infinitives
// such as "Закрити". The braces and the names inside them must stay exactly as in the English
// text, because the lookup hands them back unfilled and a translated name would no longer match
// what the caller replaces.
constexpr KitWordPair ukrainian[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Натисніть, щоб відкрити оновлення" },
    { "Check for updates",
      "Перевірити оновлення" },
    { "Automatically, once a day",
      "Автоматично, раз на день" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Питає GitHub про останню версію. Нам нічого не надсилається." },
    { githubPrivacyText,
      "Запит іде на сервери GitHub: вони бачать вашу IP-адресу, назву й версію цього продукту. До нас нічого не потрапляє, а версії порівнюються тут, на вашому комп'ютері." },
    { "Asks {site} for the latest release.",
      "Питає {site} про останню версію." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "Запит іде на {site}, сайт розробника: він бачить вашу IP-адресу, назву й версію цього продукту. Більше нічого не надсилається, а версії порівнюються тут, на вашому комп'ютері." },
    { "Like the app?",
      "Застосунок до вподоби?" },
    { "Close",
      "Закрити" },
    { "Copy build stamp",
      "Скопіювати штамп збірки" },
    { "copied",
      "скопійовано" },
    { "Checking for updates",
      "Перевіряємо оновлення" },
    { "Could not check (offline?)",
      "Не вдалося перевірити (немає мережі?)" },
    { "Up to date",
      "Остання версія" },
    { "Update available: v{version}, download",
      "Є оновлення: v{version}, завантажити" },
    { "Latest release: v{version}, download",
      "Останній реліз: v{version}, завантажити" },
    { "Download",
      "Завантажити" },
};

// Uses the polite plural (ваш, вашем) and infinitives for the button texts. The fifth pair takes
// its key from githubPrivacyText instead of repeating the sentence, so the text a caller passes
// and the key searched here cannot drift apart; if the English wording changes in the header, this
// key follows, but the translation beside it has to be updated by hand.
constexpr KitWordPair russian[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Нажмите, чтобы открыть обновления" },
    { "Check for updates",
      "Проверить обновления" },
    { "Automatically, once a day",
      "Автоматически, раз в день" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Спрашивает у GitHub последнюю версию. Нам ничего не отправляется." },
    { githubPrivacyText,
      "Запрос уходит на серверы GitHub: они видят ваш IP-адрес, название и версию этого продукта. К нам ничего не попадает, а версии сравниваются здесь, на вашем компьютере." },
    { "Asks {site} for the latest release.",
      "Спрашивает у {site} последнюю версию." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "Запрос уходит на {site}, сайт разработчика: он видит ваш IP-адрес, название и версию этого продукта. Больше ничего не отправляется, а версии сравниваются здесь, на вашем компьютере." },
    { "Like the app?",
      "Зашло приложение?" },
    { "Close",
      "Закрыть" },
    { "Copy build stamp",
      "Скопировать штамп сборки" },
    { "copied",
      "скопировано" },
    { "Checking for updates",
      "Проверяем обновления" },
    { "Could not check (offline?)",
      "Не удалось проверить (нет сети?)" },
    { "Up to date",
      "Последняя версия" },
    { "Update available: v{version}, download",
      "Есть обновление: v{version}, скачать" },
    { "Latest release: v{version}, download",
      "Последний релиз: v{version}, скачать" },
    { "Download",
      "Скачать" },
};

// Speaks to the reader in the familiar form (tvou, tvém, ti), unlike the German, French, Spanish
// and Italian rows, so a new text here should keep that form. In "webu {site}" the declined noun
// stands before the placeholder and carries the case ending, which lets the site's name be filled
// in unchanged.
constexpr KitWordPair czech[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Kliknutím otevřeš aktualizace" },
    { "Check for updates",
      "Zkontrolovat aktualizace" },
    { "Automatically, once a day",
      "Automaticky, jednou denně" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Zeptá se GitHubu na nejnovější verzi. Nám se nic neposílá." },
    { githubPrivacyText,
      "Požadavek jde na servery GitHubu, které uvidí tvou IP adresu a název a verzi tohoto produktu. K nám se nic nedostane a verze se porovnávají tady, na tvém počítači." },
    { "Asks {site} for the latest release.",
      "Zeptá se webu {site} na nejnovější verzi." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "Požadavek jde na {site}, web výrobce, který uvidí tvou IP adresu a název a verzi tohoto produktu. Nic dalšího se neposílá a verze se porovnávají tady, na tvém počítači." },
    { "Like the app?",
      "Líbí se ti aplikace?" },
    { "Close",
      "Zavřít" },
    { "Copy build stamp",
      "Kopírovat razítko sestavení" },
    { "copied",
      "zkopírováno" },
    { "Checking for updates",
      "Kontroluji aktualizace" },
    { "Could not check (offline?)",
      "Nepodařilo se zkontrolovat (offline?)" },
    { "Up to date",
      "Aktuální" },
    { "Update available: v{version}, download",
      "Je dostupná aktualizace: v{version}, stáhnout" },
    { "Latest release: v{version}, download",
      "Nejnovější verze: v{version}, stáhnout" },
    { "Download",
      "Stáhnout" },
};

// Uses the formal address (su equipo, Haga clic, Le gusta). Questions need the opening mark as
// well, even inside brackets, as in "(¿sin conexión?)".
constexpr KitWordPair spanish[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Haga clic para ver las actualizaciones" },
    { "Check for updates",
      "Buscar actualizaciones" },
    { "Automatically, once a day",
      "Automáticamente, una vez al día" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Pregunta a GitHub por la última versión. No se nos envía nada." },
    { githubPrivacyText,
      "La solicitud va a los servidores de GitHub, que ven su dirección IP y el nombre y la versión de este producto. A nosotros no nos llega nada, y las versiones se comparan aquí, en su equipo." },
    { "Asks {site} for the latest release.",
      "Pregunta a {site} por la última versión." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "La solicitud va a {site}, el sitio del fabricante, que ve su dirección IP y el nombre y la versión de este producto. No se envía nada más, y las versiones se comparan aquí, en su equipo." },
    { "Like the app?",
      "¿Le gusta la aplicación?" },
    { "Close",
      "Cerrar" },
    { "Copy build stamp",
      "Copiar el sello de compilación" },
    { "copied",
      "copiado" },
    { "Checking for updates",
      "Buscando actualizaciones" },
    { "Could not check (offline?)",
      "No se pudo comprobar (¿sin conexión?)" },
    { "Up to date",
      "Actualizado" },
    { "Update available: v{version}, download",
      "Actualización disponible: v{version}, descargar" },
    { "Latest release: v{version}, download",
      "Última versión: v{version}, descargar" },
    { "Download",
      "Descargar" },
};

// Uses the formal address (votre, vous). French sets a space before a colon or a question mark, so
// the spaces in "disponible : v{version}" and "plaît ?" belong to the wording and should not be
// trimmed to match the other languages.
constexpr KitWordPair french[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Cliquez pour les mises à jour" },
    { "Check for updates",
      "Rechercher des mises à jour" },
    { "Automatically, once a day",
      "Automatiquement, une fois par jour" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Demande à GitHub la dernière version. Rien ne nous est envoyé." },
    { githubPrivacyText,
      "La requête va aux serveurs de GitHub, qui voient votre adresse IP ainsi que le nom et la version de ce produit. Rien ne nous parvient, et les versions sont comparées ici, sur votre machine." },
    { "Asks {site} for the latest release.",
      "Demande à {site} la dernière version." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "La requête va à {site}, le site de l'éditeur, qui voit votre adresse IP ainsi que le nom et la version de ce produit. Rien d'autre n'est envoyé, et les versions sont comparées ici, sur votre machine." },
    { "Like the app?",
      "L'appli vous plaît ?" },
    { "Close",
      "Fermer" },
    { "Copy build stamp",
      "Copier le tampon de build" },
    { "copied",
      "copié" },
    { "Checking for updates",
      "Recherche de mises à jour" },
    { "Could not check (offline?)",
      "Vérification impossible (hors ligne ?)" },
    { "Up to date",
      "À jour" },
    { "Update available: v{version}, download",
      "Mise à jour disponible : v{version}, télécharger" },
    { "Latest release: v{version}, download",
      "Dernière version : v{version}, télécharger" },
    { "Download",
      "Télécharger" },
};

// Uses the formal address (Clicchi, suo computer, Le piace), with infinitives for button texts
// such as "Chiudere" and "Scaricare". "Check for updates" and "Checking for updates" are separate
// keys in each table: the first is worded here as an action, the second as a search in progress,
// so the two translations are not interchangeable.
constexpr KitWordPair italian[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Clicchi per gli aggiornamenti" },
    { "Check for updates",
      "Cercare aggiornamenti" },
    { "Automatically, once a day",
      "Automaticamente, una volta al giorno" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Chiede a GitHub l'ultima versione. Non ci viene inviato nulla." },
    { githubPrivacyText,
      "La richiesta va ai server di GitHub, che vedono il suo indirizzo IP e il nome e la versione di questo prodotto. A noi non arriva nulla, e le versioni vengono confrontate qui, sul suo computer." },
    { "Asks {site} for the latest release.",
      "Chiede a {site} l'ultima versione." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "La richiesta va a {site}, il sito del produttore, che vede il suo indirizzo IP e il nome e la versione di questo prodotto. Non viene inviato nient'altro, e le versioni vengono confrontate qui, sul suo computer." },
    { "Like the app?",
      "Le piace l'app?" },
    { "Close",
      "Chiudere" },
    { "Copy build stamp",
      "Copiare il timbro di build" },
    { "copied",
      "copiato" },
    { "Checking for updates",
      "Ricerca aggiornamenti in corso" },
    { "Could not check (offline?)",
      "Verifica non riuscita (offline?)" },
    { "Up to date",
      "Aggiornato" },
    { "Update available: v{version}, download",
      "Aggiornamento disponibile: v{version}, scaricare" },
    { "Latest release: v{version}, download",
      "Ultima versione: v{version}, scaricare" },
    { "Download",
      "Scaricare" },
};

// Uses the familiar form (twój, ci) and imperatives for the button texts (Zamknij, Pobierz). As in
// Czech, "stronę {site}" puts the declined noun before the placeholder, so the name filled in
// needs no ending of its own.
constexpr KitWordPair polish[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Kliknij, aby zobaczyć aktualizacje" },
    { "Check for updates",
      "Sprawdź aktualizacje" },
    { "Automatically, once a day",
      "Automatycznie, raz dziennie" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Pyta GitHub o najnowszą wersję. Nic nie trafia do nas." },
    { githubPrivacyText,
      "Zapytanie trafia do serwerów GitHuba, które widzą twój adres IP oraz nazwę i wersję tego produktu. Do nas nic nie trafia, a wersje są porównywane tutaj, na twoim komputerze." },
    { "Asks {site} for the latest release.",
      "Pyta stronę {site} o najnowszą wersję." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "Zapytanie trafia do {site}, strony twórcy, która widzi twój adres IP oraz nazwę i wersję tego produktu. Nic więcej nie jest wysyłane, a wersje są porównywane tutaj, na twoim komputerze." },
    { "Like the app?",
      "Podoba ci się aplikacja?" },
    { "Close",
      "Zamknij" },
    { "Copy build stamp",
      "Kopiuj stempel kompilacji" },
    { "copied",
      "skopiowano" },
    { "Checking for updates",
      "Sprawdzam aktualizacje" },
    { "Could not check (offline?)",
      "Nie udało się sprawdzić (offline?)" },
    { "Up to date",
      "Aktualna wersja" },
    { "Update available: v{version}, download",
      "Dostępna aktualizacja: v{version}, pobierz" },
    { "Latest release: v{version}, download",
      "Najnowsze wydanie: v{version}, pobierz" },
    { "Download",
      "Pobierz" },
};

// The wording is Brazilian ("baixar", "Curtiu o app?"). Since kitLanguageCode drops the region,
// "pt-BR" and "pt-PT" both arrive at this one row, and a separate European wording could not be
// told apart by its code.
constexpr KitWordPair portuguese[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Clique para ver as atualizações" },
    { "Check for updates",
      "Procurar atualizações" },
    { "Automatically, once a day",
      "Automaticamente, uma vez por dia" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Pergunta ao GitHub qual é a versão mais recente. Nada é enviado para nós." },
    { githubPrivacyText,
      "A solicitação vai para os servidores do GitHub, que veem seu endereço IP e o nome e a versão deste produto. Nada chega até nós, e as versões são comparadas aqui, no seu computador." },
    { "Asks {site} for the latest release.",
      "Pergunta ao {site} qual é a versão mais recente." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "A solicitação vai para o {site}, o site do fabricante, que vê seu endereço IP e o nome e a versão deste produto. Nada mais é enviado, e as versões são comparadas aqui, no seu computador." },
    { "Like the app?",
      "Curtiu o app?" },
    { "Close",
      "Fechar" },
    { "Copy build stamp",
      "Copiar o carimbo da build" },
    { "copied",
      "copiado" },
    { "Checking for updates",
      "Procurando atualizações" },
    { "Could not check (offline?)",
      "Não foi possível verificar (offline?)" },
    { "Up to date",
      "Atualizado" },
    { "Update available: v{version}, download",
      "Atualização disponível: v{version}, baixar" },
    { "Latest release: v{version}, download",
      "Versão mais recente: v{version}, baixar" },
    { "Download",
      "Baixar" },
};

// Uses the familiar form (tău, îți) and imperatives for the button texts (Închide, Descarcă). A
// pair left out of this or another row does no harm to the rest: translationOf finds nothing for
// that text and kitWords shows it in English, with the neighbouring texts still translated.
constexpr KitWordPair romanian[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Dă clic pentru actualizări" },
    { "Check for updates",
      "Caută actualizări" },
    { "Automatically, once a day",
      "Automat, o dată pe zi" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "Întreabă GitHub care e cea mai nouă versiune. Nu ni se trimite nimic." },
    { githubPrivacyText,
      "Cererea ajunge la serverele GitHub, care îți văd adresa IP și numele și versiunea acestui produs. Nouă nu ne ajunge nimic, iar versiunile sunt comparate aici, pe calculatorul tău." },
    { "Asks {site} for the latest release.",
      "Întreabă {site} care e cea mai nouă versiune." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "Cererea ajunge la {site}, site-ul producătorului, care îți vede adresa IP și numele și versiunea acestui produs. Nu se trimite nimic altceva, iar versiunile sunt comparate aici, pe calculatorul tău." },
    { "Like the app?",
      "Îți place aplicația?" },
    { "Close",
      "Închide" },
    { "Copy build stamp",
      "Copiază ștampila de build" },
    { "copied",
      "copiat" },
    { "Checking for updates",
      "Se caută actualizări" },
    { "Could not check (offline?)",
      "Verificarea a eșuat (offline?)" },
    { "Up to date",
      "La zi" },
    { "Update available: v{version}, download",
      "Actualizare disponibilă: v{version}, descarcă" },
    { "Latest release: v{version}, download",
      "Cea mai nouă versiune: v{version}, descarcă" },
    { "Download",
      "Descarcă" },
};

// Uses the familiar form (senin, tıkla). The word order differs from English, so {site} moves into
// the middle of the sentence, which works because placeholders are found by name and not by
// position. The nouns "sitesine" and "adresine" after {site} take the case endings, which would
// otherwise have to be attached to the name filled in.
constexpr KitWordPair turkish[] = {
    { "{product} {version} ({format}). Click for updates",
      "{product} {version} ({format}). Güncellemeler için tıkla" },
    { "Check for updates",
      "Güncellemeleri denetle" },
    { "Automatically, once a day",
      "Otomatik, günde bir kez" },
    { "Asks GitHub for the latest release. Nothing is sent to us.",
      "GitHub'a en son sürümü sorar. Bize hiçbir şey gönderilmez." },
    { githubPrivacyText,
      "İstek GitHub'ın sunucularına gider; sunucular IP adresini ve bu ürünün adını ve sürümünü görür. Bize hiçbir şey ulaşmaz, sürümler burada, senin bilgisayarında karşılaştırılır." },
    { "Asks {site} for the latest release.",
      "En son sürümü {site} sitesine sorar." },
    { "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
      "İstek üreticinin sitesi {site} adresine gider; site IP adresini ve bu ürünün adını ve sürümünü görür. Başka hiçbir şey gönderilmez, sürümler burada, senin bilgisayarında karşılaştırılır." },
    { "Like the app?",
      "Uygulamayı beğendin mi?" },
    { "Close",
      "Kapat" },
    { "Copy build stamp",
      "Derleme damgasını kopyala" },
    { "copied",
      "kopyalandı" },
    { "Checking for updates",
      "Güncellemeler denetleniyor" },
    { "Could not check (offline?)",
      "Denetlenemedi (çevrimdışı mı?)" },
    { "Up to date",
      "Güncel" },
    { "Update available: v{version}, download",
      "Güncelleme var: v{version}, indir" },
    { "Latest release: v{version}, download",
      "En son sürüm: v{version}, indir" },
    { "Download",
      "İndir" },
};
// Builds a table row from a whole pair array. Taking the array by reference lets the compiler
// deduce its length, 17 for each array here, so a pair added to an array is counted without a
// second number to keep in step. Being constexpr, it can be used in the table's compile-time
// initialiser.
template <std::size_t count>
constexpr KitWordRow rowOf (const char* code, const KitWordPair (&pairs)[count])
{
    // The row keeps only pointers to the code and the pairs, so both must outlive it; the string
    // literals and the namespace-level arrays passed in last as long as the process.
    return { code, pairs, static_cast<int> (count) };
}

/** The operating system's display language, as a tag. */
juce::String systemDisplayLanguage()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE answers the language's English name here ("German-Germany"), which is no code, and it
    // sets the C library's locale from the environment without restoring it, which would change
    // how the whole process prints and reads numbers; the environment names the code itself.
    return juce::String (tamblet::i18n::environmentLanguageCode());
#else
    // The answer here is a tag that may carry a region, such as "en-GB". It is passed on as it is,
    // because kitLanguageCode does the cutting and lowercasing for both branches.
    return juce::SystemStats::getDisplayLanguage();
#endif
}

/** The table's row of `code`, or null. */
const KitWordRow* rowNamed (const juce::String& code)
{
    // The comparison is exact and case-sensitive, so `code` has to be in the table's lower-case
    // form already: "de" finds the German row, while "DE" or "de-AT" finds none. strcmp also needs
    // a non-null code in every row.
    for (const auto& row : appkitWordTable)
        if (std::strcmp (row.code, code.toRawUTF8()) == 0)
            return &row;
    // Null is an ordinary answer here: kitLanguageCode takes it to mean "use English", and
    // translationOf to mean "no translation".
    return nullptr;
}

/** The translation of `english` in the current kit language, or null when there is none. */
const char* translationOf (const char* english)
{
    // The row points into the constant table, so it and the strings reached through it stay valid
    // for the rest of the process, even if the kit language changes afterwards.
    const KitWordRow* row = rowNamed (kitLanguage());
    // A code made by kitLanguageCode has a row, but kitLanguageSetting hands out a writable
    // reference, so another value can reach this point; it then reads as a language without
    // translations.
    if (row == nullptr)
        return nullptr;
    // For "Close" in German the loop stops at index 8 and returns "Schließen"; "close" or "Close "
    // matches nothing. For English the count is 0, so the null pairs pointer is never read. If a
    // text appeared twice in a row, the first pair would win.
    for (int i = 0; i < row->count; ++i)
        if (std::strcmp (row->pairs[i].english, english) == 0)
            return row->pairs[i].translated;
    // Null tells both kitWords overloads to keep their own input, which lets each return the
    // English text in the form it was given.
    return nullptr;
}
} // namespace

// The definition of the table that rowNamed searches. constinit makes the compiler prove it is
// filled before any code runs, so static objects elsewhere can use it whatever their order of
// construction. The size 12 is also written in the header, and both must change with the number of
// rows: a larger size without its row would leave a default row with a null code, which strcmp in
// rowNamed cannot take. The "en" row has no pairs but makes "en" a code that rowNamed finds.
constinit const std::array<KitWordRow, 12> appkitWordTable {
    KitWordRow { "en", nullptr, 0 },
    rowOf ("de", german),
    rowOf ("uk", ukrainian),
    rowOf ("ru", russian),
    rowOf ("cs", czech),
    rowOf ("es", spanish),
    rowOf ("fr", french),
    rowOf ("it", italian),
    rowOf ("pl", polish),
    rowOf ("pt", portuguese),
    rowOf ("ro", romanian),
    rowOf ("tr", turkish),
};

// The overload that string literals choose. `english` must be UTF-8 and end in a zero byte, since
// it is compared as raw bytes and, when no pair matches, decoded as the result.
juce::String kitWords (const char* english)
{
    // Checked before the lookup because strcmp has no defined result for a null pointer.
    if (english == nullptr)
        return {};
    // No copy is made up to this point: the pointer leads straight to the literal in the table.
    const char* translated = translationOf (english);
    // fromUTF8 is needed because juce::String's plain constructor from a char pointer expects
    // ASCII, and would not read letters such as "ß" or the Cyrillic texts properly. The result is
    // a string of its own, which the caller can fill and change freely.
    return juce::String::fromUTF8 (translated != nullptr ? translated : english);
}

// For texts already held as a juce::String, for instance ones an application supplies itself; a
// text the table does not know comes back as it went in.
juce::String kitWords (const juce::String& english)
{
    // The UTF-8 pointer belongs to `english`, which outlives the call. The pointer returned leads
    // into the table and not into this buffer.
    const char* translated = translationOf (english.toRawUTF8());
    // Without a translation the original string is returned directly, with no decoding from UTF-8
    // again.
    return translated != nullptr ? juce::String::fromUTF8 (translated) : english;
}

// Picks the language for every lookup. The system's language is asked for only when no setting is
// present, so an application that sets a language before its first text never triggers that query.
juce::String kitLanguage()
{
    // The setting is returned as it stands, without another pass through kitLanguageCode, so
    // whatever is stored must already be a code of the table. setKitLanguage ensures that for
    // values that go through it.
    if (kitLanguageSetting().isNotEmpty())
        return kitLanguageSetting();
    // The static is initialised once, on the first call that gets this far, and C++ makes that
    // safe when several threads arrive together. A change of the system's language while the
    // program runs is therefore not picked up, and clearing the setting later returns to this
    // stored code.
    static const juce::String system = kitLanguageCode (systemDisplayLanguage());
    return system;
}

// Gives a code that has a row for any input, including an empty tag, which matches no row and so
// becomes "en".
juce::String kitLanguageCode (const juce::String& tag)
{
    // Each cut returns the whole string when its separator is absent, so a bare "de" passes
    // through unchanged. Both cuts are needed because tags use either separator: "pt_BR.UTF-8"
    // becomes "pt_BR.UTF" at the "-" and then "pt" at the "_". Lowercasing matters because
    // rowNamed compares case-sensitively.
    const juce::String code = tag.trim()
                                  .upToFirstOccurrenceOf ("-", false, false)
                                  .upToFirstOccurrenceOf ("_", false, false)
                                  .toLowerCase();
    // Checking against the table itself means a language added there is accepted here with no
    // second list to maintain.
    return rowNamed (code) != nullptr ? code : juce::String ("en");
}

// Changes only the stored setting. Nothing is redrawn or announced from here, so texts already on
// screen stay in the old language until their owner fetches them again.
void setKitLanguage (const juce::String& code)
{
    // Blank input is tested first because kitLanguageCode would turn it into "en", which pins the
    // kit to English instead of letting it follow the system. So " " stores an empty string,
    // "de_CH" stores "de" and "zz" stores "en".
    kitLanguageSetting() = code.trim().isEmpty() ? juce::String() : kitLanguageCode (code);
}

// Returns a reference so that setKitLanguage can write and kitLanguage can read the same string.
// There is no lock around it, and kitWords reads it on each non-null text, so the message-thread
// rule reaches those calls too.
juce::String& kitLanguageSetting()
{
    // Made on the first call, so it exists even when a static object in another source file asks
    // for a text during start-up.
    static juce::String setting;
    return setting;
}
} // namespace vantrel::appkit
