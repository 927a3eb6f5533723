// The Polish texts of the setup: its wizard texts (with the codec texts it
// replaces) and its job texts, in UTF-8.
#include <iterator>

#include "texts/language_tables.h"

namespace setup_ns {
namespace {

// Offers the Polish wording as two tables of numbered rows, which PolishTexts() joins with their
// lengths and the code page needed to read them. Texts with a count put the number behind the
// noun, because Polish nouns change with it (1 plik, 2 pliki, 5 plików): row 102 with 3 and 10
// ends in "Ukończono plików: 3 z 10", which suits other counts as well. Arguments are taken in
// order, so row 105 must keep %#s, %s, %d, %s in that sequence however the sentence is turned.
// DALEJ and ANULUJ in the pages repeat the labels of rows 134 and 113.
const SetupText kWizardRows[] = {
    {2, "Instalacja %k63 - produkt firmy Korval "},
    {3, "Witamy w instalatorze"},
    {7, "Produkt firmy Korval.\n\nTen program zainstaluje \"%k63\" na Twoim komputerze.\nKliknij DALEJ, aby rozpocząć instalację. Jeśli nie chcesz teraz\ninstalować \"%k63\", kliknij ANULUJ."},
    {8, "UMOWA LICENCYJNA UŻYTKOWNIKA KOŃCOWEGO PROGRAMU MIRELANTA\n\n"
        "Przeczytaj uważnie tę umowę przed zainstalowaniem oprogramowania. Instalując, kopiując lub "
        "używając oprogramowania, zgadzasz się przestrzegać jej warunków. Jeśli się nie zgadzasz, nie "
        "instaluj oprogramowania i kliknij ANULUJ.\n\n"
        "1. Udzielenie licencji. Korval udziela Ci niewyłącznego i nieprzenoszalnego prawa do "
        "zainstalowania i używania jednej kopii oprogramowania na jednym komputerze do własnych celów.\n\n"
        "2. Własność. Oprogramowanie, jego dokumentacja i wszystkie ich kopie pozostają własnością firmy "
        "Korval i jej licencjodawców oraz są chronione prawem autorskim i umowami międzynarodowymi.\n\n"
        "3. Ograniczenia. Nie wolno wynajmować, wypożyczać, sprzedawać ani sublicencjonować "
        "oprogramowania, ani poddawać go inżynierii wstecznej, dekompilacji lub dezasemblacji, chyba że "
        "prawo wyraźnie na to zezwala.\n\n"
        "4. Wtyczki. Instalator może umieścić wtyczki w programach do montażu wideo, które znajdzie na "
        "tym komputerze. Programy te są produktami innych firm i podlegają ich własnym warunkom "
        "licencyjnym.\n\n"
        "5. Brak gwarancji. Oprogramowanie jest dostarczane w takim stanie, w jakim jest. Korval nie "
        "gwarantuje, że jest wolne od błędów ani że spełni Twoje wymagania.\n\n"
        "6. Ograniczenie odpowiedzialności. W zakresie dozwolonym przez prawo Korval nie odpowiada za "
        "utratę danych, zysków lub interesów ani za szkody pośrednie wynikające z używania "
        "oprogramowania.\n\n"
        "7. Wygaśnięcie. Licencja wygasa, gdy naruszysz którykolwiek z jej warunków. Musisz wtedy usunąć "
        "wszystkie kopie oprogramowania ze swoich komputerów.\n\n"
        "8. Prawo właściwe. Umowa podlega prawu kraju, w którym Korval ma swoją siedzibę.\n\n"
        "Kliknij przycisk poniżej, aby zaakceptować warunki tej umowy."},
    {15, "Usuń %k63"},
    {16, "Produkt firmy Korval.\n\nTen program usunie %k63 z Twojego komputera.\nKliknij DALEJ, aby rozpocząć odinstalowanie.\nJeśli nie chcesz teraz usuwać %k63,\nkliknij ANULUJ."},
    {17, "Odinstalowanie %k63 - produkt firmy Korval "},
    {20, "Instalacja %k63 zakończona."},
    {21, "Instalacja %k63 zakończona.\n\nŻyczymy wielu sukcesów z %k63!\n\nZespół Korval!"},
    {22, "Odinstalowanie %k63 zakończone."},
    {23, "%k5 został usunięty z systemu.\n\n\nW każdej chwili możesz ponownie zainstalować %k63\nlub inne produkty firmy Korval."},
    {25, "%k63 %k4 Uruchom"},
    {27, "Instalacja aktualizacji %k63 - produkt firmy Korval "},
    {28, "%k63 Zainstaluj aktualizację"},
    {29, "Produkt firmy Korval.\n\nTen program doda lub zaktualizuje części %k63\nna Twoim komputerze.\nKliknij DALEJ, aby rozpocząć aktualizację.\nMożesz kliknąć ANULUJ, jeśli nie chcesz teraz\nzmieniać %k63."},
    {30, "Aktualizacja %k63 zakończona"},
    {31, "%k63 został zainstalowany i zaktualizowany.\n\nŻyczymy wielu sukcesów z %k63!\n\nZespół Korval!"},
    {35, "Czy możemy rozpocząć instalację?"},
    {36, "Konfiguracja instalacji:"},
    {37, "Instaluj"},
    {38, "Czy możemy rozpocząć odinstalowanie?"},
    {39, "Zostaną wykonane następujące kroki:"},
    {40, "Rozpocznij odinstalowanie"},
    {41, "Czy możemy rozpocząć instalację?"},
    {42, "Zostaną wykonane następujące kroki:"},
    {43, "Rozpocznij aktualizację"},
    {45, "%k63 - Otwórz stronę domową\n\n%k44"},
    {56, "\n\nSzanowni Państwo,\n...\n\n\n\n<< Proszę podać: numer telefonu i adres nadawcy >>"},
    {67, "Instalacja %k63 zakończona.\nAby poznać program, zalecamy przerobienie\nsamouczka.\nObjaśnienia poszczególnych pojęć\nznajdziesz we wbudowanej pomocy programu.\n\nŻyczymy wielu sukcesów z Dostrava!\n\nZespół Korval!"},
    {72, "W razie problemów wyślij do nas e-mail..."},
    {93, "%k63 %k4 - Podręcznik"},
    {101, "%s\n%s\n do \n%s\n\nUkończono plików: %d"},
    {102, "%s\n%s\n do \n%s\n\nUkończono plików: %d z %d"},
    {103, "Obliczanie całkowitego rozmiaru ..."},
    {104, "Kopiowanie ..."},
    {105, "Podczas przetwarzania\n\n %#s \n\nwystąpił następujący błąd:\n\n+++ %s (%d) +++\n%s"},
    {106, "\n\nZignorować i kontynuować?"},
    {107, "Nie można utworzyć folderu\n\n %#s \n\n+++ %s (%d) +++\n%s"},
    {108, "Operacja zakończona, liczba błędów: %d.\nZ tego powodu w następnych krokach\nmogą wystąpić błędy lub problemy."},
    {109, "Odmowa dostępu do pliku.\nPrzed rozpoczęciem upewnij się, że możesz\ni masz uprawnienia do instalowania programów."},
    {110, "Ten plik jest chroniony przed zapisem. Wyłącz ochronę\ntylko wtedy, gdy w pełni rozumiesz\nmożliwe skutki."},
    {111, "Plik jest już używany.\nPrzed kontynuowaniem zamknij wszystkie programy,\nktórych dotyczy ta instalacja."},
    {112, "OK"},
    {113, "Anuluj"},
    {114, "Usuń folder\n%s"},
    {115, "Usuń plik\n%s"},
    {116, "Usuń folder rejestru\n%s"},
    {117, "Usuń klucz rejestru\n%s"},
    {118, "Przerwać instalację?"},
    {119, "%k63 - Instalacja ..."},
    {120, "Wybierz folder docelowy"},
    {121, "Przeznaczenie"},
    {122, "Zapis programu wraz z danymi\nna dysku twardym: ok. %k10\n\nPodfolder %k1 zostanie\nutworzony automatycznie.\n\n\nWybierz folder docelowy lub\nkliknij DALEJ, aby kontynuować."},
    {123, "Przeglądaj"},
    {124, "Wolne miejsce: %LD bajtów"},
    {125, "Wybrany cel: %#s"},
    {126, "Wybierz większy dysk twardy"},
    {127, "Nie rozpoznano dysku"},
    {128, "Nie znaleziono dysku docelowego lub nie jest to\nwewnętrzny dysk twardy."},
    {129, "Wybierz dysk twardy"},
    {130, "Cel musi być folderem!"},
    {131, "Brak litery dysku"},
    {132, "Niedozwolona operacja."},
    {133, "W razie potrzeby skontaktuj się z pomocą techniczną\n"},
    {134, "Dalej >>"},
    {135, "<< Wstecz"},
    {136, "Produkt"},
    {137, "Prawa autorskie"},
    {138, "Umowa licencyjna"},
    {139, "Akceptuję warunki tej umowy licencyjnej"},
    {140, "pozostało %0.1f min"},
    {141, "pozostało %.0f s"},
    {142, "   (razem: %0.1f min)"},
    {143, "Aby szybko otrzymać pomoc w rozwiązaniu problemu, możesz teraz wysłać\ne-mail do producenta. Dołączenie plików (protokołu itp.) do wiadomości\nskraca czas analizy i pozwala szybko znaleźć\nrozwiązanie.\n\nNaciśnij 'OK', jeśli chcesz teraz wysłać e-mail."},
    {144, "Błąd podczas tworzenia wiadomości e-mail.\n\nNie znaleziono konta e-mail."},
    {145, "Uruchom %k63"},
    {146, "Najnowsza wersja z Internetu ..."},
    {149, "Niektóre pliki do zastąpienia są chronione przed zapisem.\nInstalator usuwa ochronę przed zapisem tych plików\ni je zastępuje."},
    {158, "Zalecane kodeki wideo"},
    {162, "Pakiet kodeków nie jest częścią tego produktu; instaluje się go osobno."},
    {163, "Możesz go zainstalować teraz albo później ze strony internetowej jego wydawcy."},
    {150, "Ścieżka jest za długa dla plików programu.\nWybierz krótszą ścieżkę."},
};

// Some rows form pairs for setting up and taking down: 177 creates the registry entries that 188
// deletes, and 178 and 189 quote the same place, 'USTAWIENIA / OPROGRAMOWANIE', so its wording
// should stay equal in both. Copy steps such as 170 and 191 end on "do" and read as complete once
// a destination follows. Line breaks inside longer texts, as in 167 and 213, are set by hand, so a
// changed sentence may need its \n moved. A length in bytes is not a length in letters here:
// "Usuń" in row 181 has four letters but takes five bytes, since ń needs two.
const SetupText kJobRows[] = {
    {165, "Zakończ"},
    {166, "Błąd. Nie znaleziono instalacji."},
    {167, "Oprogramowanie można zaktualizować dopiero\npo pełnej instalacji.\n\nNajpierw zainstaluj %k1 [%k4].\nMożesz go bezpłatnie pobrać ze strony\n%k71"},
    {168, "Wybierz wtyczki"},
    {169, "Niektóre programy do montażu pozwalają bezpośrednio włączyć inne programy,\ntakie jak Mirelanta, co ułatwia pracę. W systemie automatycznie wykryto\nnastępujące programy do montażu obsługujące wtyczki. Wtyczka Mirelanta\nzostanie zainstalowana po zaznaczeniu pola wyboru."},
    {170, "%k1 Kopiuj program do"},
    {171, "%k1 Kopiuj lokalizację oprogramowania do"},
    {172, "Kopiuj klipy do"},
    {173, "Przygotuj konfigurację"},
    {174, "Kopiuj zasoby do"},
    {175, "Kopiuj przykłady, warsztaty ... do"},
    {176, "%k1 Przygotuj odinstalowanie"},
    {177, "Utwórz wpisy rejestru dla aplikacji"},
    {178, "Zarejestruj w 'USTAWIENIA / OPROGRAMOWANIE'"},
    {179, "Dodaj do menu Start:\n\t%k25"},
    {180, "Utwórz ikonę na pulpicie:\n\t%k46"},
    {181, "Usuń %k1\n\t%k19"},
    {182, "Wpis rejestru służący do odnalezienia %k1 nie istnieje. Część danych może pozostać w systemie. Nie zaszkodzi to jednak systemowi."},
    {183, "Usuń składniki, takie jak wtyczki\n\t"},
    {184, "Usuń składniki folderów w USER\n\t"},
    {185, "Usuń składniki kluczy w USER\n\t"},
    {186, "Usuń składniki folderów w MACHINE\n\t"},
    {187, "Usuń składniki kluczy w MACHINE\n\t"},
    {188, "Usuń wpisy rejestru aplikacji"},
    {189, "Usuń z 'USTAWIENIA / OPROGRAMOWANIE'"},
    {190, "Wtyczka dla Premiere %s"},
    {191, "Kopiuj wtyczkę Premiere %k1 do"},
    {192, "Utwórz folder w Premiere"},
    {193, "Przygotuj rejestr dla wtyczki Premiere"},
    {194, "Wtyczka dla MediaStudio %s"},
    {195, "Kopiuj wtyczkę MediaStudio %k1 do"},
    {196, "Wtyczka dla VideoStudio %s"},
    {197, "Kopiuj wtyczkę VideoStudio %k1 do"},
    {198, "Wtyczka dla %s"},
    {199, "Kopiuj wtyczkę Canopus %k1 do"},
    {200, "Utwórz folder w Rex"},
    {201, "Przygotuj rejestr dla wtyczki Rex"},
    {202, "gotowe, zakończ"},
    {203, "Rozszerzenie %k63 wymaga\npełnej instalacji %k1.\n\nNajpierw zainstaluj %k1 [%k4].\nMożesz go bezpłatnie pobrać ze strony\n%k71"},
    {204, "Usuń składniki rejestru"},
    {205, "Zgłoś jako składnik DirectX Media.\n(Sony Vegas)"},
    {206, "Zarejestruj składniki"},
    {207, "Wtyczka dla Pinnacle Edition %s"},
    {208, "Kopiuj wtyczkę Pinnacle-Edition %k1 do"},
    {209, "Wtyczka dla Pinnacle Studio %s"},
    {210, "Kopiuj wtyczkę Pinnacle-Studio %k1 do"},
    {211, "Wtyczka dla Edius %s"},
    {212, "Kopiuj wtyczkę Edius %k1 do"},
    {213, "Nie udało się całkowicie usunąć %k5: niektóre pliki są w użyciu.\nZostaną usunięte przy następnym uruchomieniu systemu Windows.\nDo tego czasu %k63 pozostaje na liście zainstalowanych programów."},
    {214, "Nie udało się całkowicie usunąć %k5.\nProtokół instalacji wymienia pozostałe pliki."},
    {220, "Na tym komputerze działa już inna instalacja %k63.\nPoczekaj, aż się zakończy, a następnie uruchom tę instalację ponownie.\nTa instalacja niczego nie zmieniła."},
};

}  // namespace

// Callers get the wizard and the job texts in one object, so the two cannot be taken from
// different languages by a single call. The function only ties the tables to their descriptions:
// it does not search for an id, fill in a placeholder or convert a character, so the rows leave it
// exactly as they are stored, with %k63 or %s still in them. Whoever uses a row therefore has to
// decode it by the code page given beside the table and to expand the placeholders. There is no
// failure result to check, as the tables are part of the program itself.
const LanguageTexts& PolishTexts() {
  // Both tables are marked as UTF-8, unlike the Italian and Portuguese ones, because letters such
  // as ł, ą and ż do not exist in Windows-1252. The rows hold these letters directly instead of as
  // escapes, and a plain string literal gets its bytes from the compiler's execution character
  // set. The mark is therefore true only if the compiler both reads this source as UTF-8 and
  // writes narrow literals as UTF-8. Under another setting ł could become a different byte or be
  // lost, while the constant would still announce UTF-8. Saving the source in another encoding
  // breaks the match in the same way.
  static const LanguageTexts texts{{kWizardRows, std::size(kWizardRows), kCodePageUtf8},
                                   {kJobRows, std::size(kJobRows), kCodePageUtf8}};
  // The same address comes back from each call, so a caller can keep the reference and need not
  // copy the object. What it points to lasts as well: the row arrays and the string literals in
  // them exist for the whole run of the program, and nothing has to be released. A row that is
  // added later needs a new build, since both the arrays and their counts are fixed when the
  // program is compiled.
  return texts;
}

}  // namespace setup_ns
