// Shop product tables: field layouts, computer-shop records with memo texts, table writers.
#include "tablegen/shop_tables.h"

#include "tablegen/memo_gen.h"

#include "platform/utf8.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace merk::tablegen {

namespace {

// Field positions of the Merkato layout, in the order of MerkatoTable.
enum MerkatoField : std::size_t {
    mfRecType,
    mfItem,
    mfArticleNo,
    mfSellPrice,
    mfTax,
    mfWarranty,
    mfStorage,
    mfTransfer1,
    // TRANSFER1 to TRANSFER5 are neighbours, and only the first has a name here; the rest are
    // reached as mfTransfer1 + i. With mfTransfer1 at 7 this gives 12 for BUY_PRICE1, and its
    // three fields put ARTICLE at 15.
    mfBuyPrice1 = mfTransfer1 + 5,
    mfArticle = mfBuyPrice1 + 3,
    mfGifName,
    mfSupplier,
    mfChanged,
    mfValuta,
    mfShopType,
    mfMemoScreen,
    mfColour1,
    // Skips the four colour fields, which MerkatoRecord fills in a loop from mfColour1.
    mfOnSale = mfColour1 + 4,
    // 27, the length MerkatoRecord gives its list of values. It has to equal the number of fields
    // in MerkatoTable: a field added, dropped or moved there needs the same change here, or the
    // values after it land in the wrong columns.
    mfCount
};

// Field positions of the Orvalo layout, in the order of OrvaloTable.
enum OrvaloField : std::size_t {
    ofStockNo,
    ofCategory,
    ofNomencla,
    ofManufactu,
    ofVender,
    ofCost,
    ofMarkup,
    ofWeight,
    ofQuantity,
    ofUnit,
    ofGifName,
    ofUpdated,
    // 12, and tied to the fields of OrvaloTable in the same way.
    ofCount
};

// SplitMix64 steps: small, fast, and the same sequence on every platform.
class TRandom {
  public:
    // Mixing the seed before the index is added, and once more after, starts neighbouring records
    // at unrelated states. A record depends on its seed and index alone, so any one can be made
    // again without those before it; WriteDamagedMerkatoTable relies on that.
    TRandom(std::uint64_t seed, std::uint64_t index) : State_(Mix(Mix(seed) ^ index)) {}

    std::uint64_t Next() { return State_ = Mix(State_); }
    // A number from 0 to `n` - 1.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    // Both ends are included. Between(-10, 10) takes the remainder by 21, 0 to 20, and adds -10.
    // `high` must not be below `low`, since the divisor would then be 0 or wrong.
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // True for `p` of the 100 possible remainders: 0 gives no hits, and 100 or more hits every
    // time. It takes one draw whatever the outcome.
    bool Percent(unsigned p) { return Next() % 100 < p; }
    template <typename T, std::size_t N> const T& Pick(const std::array<T, N>& items) {
        return items[Below(N)];
    }

  private:
    // Unsigned arithmetic wraps, which the multiplications rely on. The constant is added first
    // because a state of 0 would pass through the shifts and multiplications as 0.
    static std::uint64_t Mix(std::uint64_t x) {
        x += 0x9E3779B97F4A7C15ULL;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    }

    // Each draw replaces the state, so a draw added, dropped or moved changes every later value of
    // the same record, though not the other records.
    std::uint64_t State_;
};

// The source texts are UTF-8; the tables hold code page 437, as the shop's DOS programs
// wrote them. Only the two-byte letters the texts use are mapped; every other byte, the
// soft return 0x8D among them, passes unchanged.
std::string ToCp437(std::string_view text) {
    static constexpr std::array<std::pair<char32_t, char>, 9> kMap = {{
        {U'ä', '\x84'},
        {U'ö', '\x94'},
        {U'ü', '\x81'},
        {U'Ä', '\x8E'},
        {U'Ö', '\x99'},
        {U'Ü', '\x9A'},
        {U'ß', '\xE1'},
        {U'é', '\x82'},
        {U'°', '\xF8'},
    }};
    std::string out;
    // Enough for any input: a character takes at most as many bytes afterwards as before.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const TUtf8Char c = Utf8CharAt(text, i);
        if (!c.Valid() || c.Length != 2 || c.Code > 0xFF) { // a letter of Latin-1 only
            out += text[i];
            continue;
        }
        const char32_t code = c.Code;
        // Steps over the letter's second byte; the loop itself moves past the first. So ü, two
        // bytes in UTF-8, becomes the single byte 0x81.
        ++i;
        const auto hit = std::find_if(kMap.begin(), kMap.end(),
                                      [code](const auto& m) { return m.first == code; });
        // A Latin-1 letter missing from the map still gives one character, so add it to the map
        // when a new text needs it.
        out += hit != kMap.end() ? hit->second : '?';
    }
    return out;
}

// A text in the shop's two languages.
struct TText {
    const char* De;
    const char* En;
    // Returns a pointer into the constant tables, still in UTF-8; what goes into a table is
    // converted with ToCp437 by the caller.
    const char* In(bool german) const { return german ? De : En; }
};

struct TProduct {
    TText Name;
    int Price; // list price in cents
    int Grams; // shipping weight
};

struct TSpec {
    TText Key;
    TText Value;
};

struct TCategory {
    const char* Code; // article number prefix
    TText Group;
    // The array sizes are fixed and every entry is drawn from. A shorter list would still compile
    // and leave null pointers for the remaining texts, so fill each list completely.
    std::array<TProduct, 5> Products;
    std::array<TSpec, 6> Specs;
    std::array<TText, 4> Sentences;
    TText Delivery;
};

// clang-format off
const std::array<TCategory, 9> kCategories = {{
    {"HD", {"Festplatten und Laufwerke", "Hard disks and drives"},
     {{{{"Festplatte 850 MB E-IDE", "Hard disk 850 MB E-IDE"}, 37900, 700},
       {{"Festplatte 1,2 GB E-IDE", "Hard disk 1.2 GB E-IDE"}, 44900, 700},
       {{"Festplatte 2,1 GB SCSI-2", "Hard disk 2.1 GB SCSI-2"}, 89900, 800},
       {{"Wechselplatte 230 MB extern", "Removable drive 230 MB external"}, 54900, 1400},
       {{"CD-ROM-Laufwerk 8-fach ATAPI", "CD-ROM drive 8x ATAPI"}, 22900, 1100}}},
     {{{{"Schnittstelle", "Interface"}, {"E-IDE (ATA-2), PIO Mode 4", "E-IDE (ATA-2), PIO mode 4"}},
       {{"Drehzahl", "Spindle speed"}, {"5400 U/min", "5400 rpm"}},
       {{"Mittlere Zugriffszeit", "Average access time"}, {"10,5 ms", "10.5 ms"}},
       {{"Cache", "Cache"}, {"128 KB", "128 KB"}},
       {{"Bauform", "Form factor"}, {"3,5 Zoll, 1 Zoll hoch", "3.5 inch, 1 inch high"}},
       {{"MTBF", "MTBF"}, {"300.000 Stunden", "300,000 hours"}}}},
     {{{"Die Festplatte erreicht eine mittlere Zugriffszeit von knapp über zehn Millisekunden und eignet sich damit auch für Datenbanken und Netzwerkserver.",
        "The drive reaches an average access time of just over ten milliseconds, which makes it suitable for databases and network servers as well."},
       {"Dank des großen Cache-Speichers werden häufig benötigte Daten ohne Verzögerung bereitgestellt.",
        "Thanks to the large cache, frequently used data is delivered without delay."},
       {"Ein Einbaurahmen für 5,25-Zoll-Schächte sowie die Befestigungsschrauben liegen bei.",
        "A mounting frame for 5.25-inch bays and the mounting screws are included."},
       {"Die beiliegende Partitionierungssoftware unterstützt auch Rechner mit älterem BIOS ohne LBA-Modus.",
        "The partitioning software supplied also supports computers with an older BIOS that lacks LBA mode."}}},
     {"Laufwerk, Einbaurahmen, Schrauben, Datenkabel, Diskette mit Hilfsprogrammen",
      "drive, mounting frame, screws, data cable, utility diskette"}},
    {"MO", {"Monitore", "Monitors"},
     {{{{"Monitor 14\" 1024x768 MPR II", "Monitor 14in 1024x768 MPR II"}, 44900, 12500},
       {{"Monitor 15\" 1280x1024 digital", "Monitor 15in 1280x1024 digital"}, 69900, 15000},
       {{"Monitor 17\" 1280x1024 flimmerfrei", "Monitor 17in 1280x1024 flicker-free"}, 129900, 21000},
       {{"Monitor 21\" 1600x1200 CAD", "Monitor 21in 1600x1200 CAD"}, 299900, 31000},
       {{"Monitorschwenkfuß", "Monitor tilt and swivel base"}, 3990, 1200}}},
     {{{{"Lochmaske", "Dot pitch"}, {"0,28 mm", "0.28 mm"}},
       {{"Horizontalfrequenz", "Horizontal frequency"}, {"30 bis 64 kHz", "30 to 64 kHz"}},
       {{"Bildwiederholfrequenz", "Refresh rate"}, {"75 Hz bei 1024 x 768", "75 Hz at 1024 x 768"}},
       {{"Strahlungsarm", "Low radiation"}, {"nach MPR II", "to MPR II"}},
       {{"Bedienung", "Controls"}, {"digitales Bildschirmmenü", "digital on-screen menu"}},
       {{"Leistungsaufnahme", "Power consumption"}, {"max. 90 W, Stromsparmodus < 8 W", "max. 90 W, power saving < 8 W"}}}},
     {{{"Der Bildschirm ist strahlungsarm nach MPR II und bis zu einer Auflösung von 1024 x 768 Bildpunkten flimmerfrei.",
        "The screen meets the MPR II low-radiation guidelines and is flicker-free up to a resolution of 1024 x 768 pixels."},
       {"Über das Bildschirmmenü lassen sich Helligkeit, Kontrast, Bildlage und Geometrie bequem einstellen und für jede Auflösung speichern.",
        "The on-screen menu adjusts brightness, contrast, position and geometry and stores them for every resolution."},
       {"Die entspiegelte Bildröhre sorgt auch bei hellem Umgebungslicht für ein kontrastreiches Bild.",
        "The anti-glare tube gives a crisp picture even in bright surroundings."},
       {"In Arbeitspausen schaltet der Monitor selbständig in den Stromsparmodus.",
        "During breaks the monitor switches itself into power saving mode."}}},
     {"Monitor, Netzkabel, Signalkabel, deutsches Handbuch", "monitor, power cord, signal cable, manual"}},
    {"GR", {"Grafik- und Soundkarten", "Graphics and sound cards"},
     {{{{"Grafikkarte PCI 2 MB", "Graphics card PCI 2 MB"}, 19900, 300},
       {{"Grafikkarte PCI 4 MB 3D", "Graphics card PCI 4 MB 3D"}, 34900, 350},
       {{"Videokarte mit TV-Ausgang", "Video card with TV output"}, 44900, 400},
       {{"Soundkarte 16 Bit Stereo", "Sound card 16-bit stereo"}, 12900, 300},
       {{"Aktivlautsprecher 2 x 20 W", "Active speakers 2 x 20 W"}, 7990, 2600}}},
     {{{{"Bus", "Bus"}, {"PCI 2.1", "PCI 2.1"}},
       {{"Speicher", "Memory"}, {"2 MB, erweiterbar auf 4 MB", "2 MB, expandable to 4 MB"}},
       {{"Farben", "Colours"}, {"16,7 Millionen bei 800 x 600", "16.7 million at 800 x 600"}},
       {{"Max. Auflösung", "Max. resolution"}, {"1280 x 1024 bei 256 Farben", "1280 x 1024 at 256 colours"}},
       {{"Abtastrate", "Sampling rate"}, {"44,1 kHz Stereo", "44.1 kHz stereo"}},
       {{"Anschlüsse", "Connectors"}, {"Line-In, Line-Out, Mikrofon, Joystick", "line in, line out, microphone, joystick"}}}},
     {{{"Die Karte beschleunigt die grafische Benutzeroberfläche spürbar und stellt bis zu 16,7 Millionen Farben dar.",
        "The card speeds up the graphical user interface noticeably and shows up to 16.7 million colours."},
       {"Der Speicher lässt sich mit handelsüblichen Bausteinen nachträglich erweitern.",
        "Its memory can be expanded later with standard chips."},
       {"Im Lieferumfang befinden sich Treiber für alle verbreiteten Anwendungen und ein Programm zur Einstellung der Bildwiederholfrequenz.",
        "Drivers for all common applications and a program to set the refresh rate are included."},
       {"Für Spiele und Multimedia-Anwendungen ist die Karte ebenso geeignet wie für die Textverarbeitung.",
        "The card suits games and multimedia just as well as word processing."}}},
     {"Karte, Treiberdisketten, Handbuch", "card, driver diskettes, manual"}},
    {"DR", {"Drucker und Scanner", "Printers and scanners"},
     {{{{"Tintenstrahldrucker 600 dpi", "Inkjet printer 600 dpi"}, 39900, 5200},
       {{"Farbtintenstrahldrucker 720 dpi", "Colour inkjet printer 720 dpi"}, 59900, 6100},
       {{"Laserdrucker 6 Seiten/min", "Laser printer 6 ppm"}, 99900, 9800},
       {{"Nadeldrucker 24 Nadeln DIN A3", "Dot matrix printer 24-pin A3"}, 64900, 8700},
       {{"Flachbettscanner 600 dpi", "Flatbed scanner 600 dpi"}, 49900, 4800}}},
     {{{{"Auflösung", "Resolution"}, {"600 x 600 dpi", "600 x 600 dpi"}},
       {{"Geschwindigkeit", "Speed"}, {"bis 6 Seiten pro Minute", "up to 6 pages a minute"}},
       {{"Papierzufuhr", "Paper feed"}, {"Kassette für 100 Blatt, Einzelblatteinzug", "100-sheet tray, single sheet feed"}},
       {{"Schnittstelle", "Interface"}, {"parallel, bidirektional", "parallel, bidirectional"}},
       {{"Emulation", "Emulation"}, {"PCL 5e, Epson-kompatibel", "PCL 5e, Epson compatible"}},
       {{"Geräuschpegel", "Noise level"}, {"unter 45 dB(A)", "below 45 dB(A)"}}}},
     {{{"Der Drucker bedruckt Normalpapier, Umschläge, Etiketten und Folien in hervorragender Qualität.",
        "The printer handles plain paper, envelopes, labels and transparencies in excellent quality."},
       {"Die Papierkassette fasst bis zu 100 Blatt; Einzelblätter und Umschläge werden über den manuellen Einzug zugeführt.",
        "The tray holds up to 100 sheets; single sheets and envelopes go through the manual feed."},
       {"Tintenpatronen und Toner erhalten Sie bei uns auch als preiswerte Nachfüllsets.",
        "Ink cartridges and toner are also available from us as low-cost refill kits."},
       {"Ein Druckerkabel gehört nicht zum Lieferumfang und muss gesondert bestellt werden.",
        "A printer cable is not included and must be ordered separately."}}},
     {"Gerät, Erstausstattung Tinte oder Toner, Treiberdiskette, Handbuch",
      "printer, starter ink or toner, driver diskette, manual"}},
    {"MD", {"Modems und Netzwerk", "Modems and networking"},
     {{{{"Modem 28.800 bps extern", "Modem 28,800 bps external"}, 27900, 900},
       {{"Modem 14.400 bps intern", "Modem 14,400 bps internal"}, 12900, 300},
       {{"ISDN-Karte passiv", "ISDN card passive"}, 19900, 300},
       {{"Netzwerkkarte 10 MBit BNC/RJ45", "Network card 10 Mbit BNC/RJ45"}, 8900, 250},
       {{"Netzwerk-Hub 8 Anschlüsse", "Network hub 8 ports"}, 24900, 1300}}},
     {{{{"Übertragung", "Speed"}, {"28.800 bps, Fax 14.400 bps", "28,800 bps, fax 14,400 bps"}},
       {{"Protokolle", "Protocols"}, {"V.34, V.32bis, V.42bis, MNP 5", "V.34, V.32bis, V.42bis, MNP 5"}},
       {{"Anschluss", "Connection"}, {"seriell, 25-polig", "serial, 25-pin"}},
       {{"Zulassung", "Approval"}, {"für das öffentliche Telefonnetz", "for the public telephone network"}},
       {{"Netzwerk", "Network"}, {"Ethernet 10Base2 und 10BaseT", "Ethernet 10Base2 and 10BaseT"}},
       {{"Anzeigen", "Indicators"}, {"8 Leuchtdioden an der Frontseite", "8 LEDs on the front"}}}},
     {{{"Das Modem unterstützt Datenkompression und Fehlerkorrektur und sendet und empfängt Faxe direkt aus jeder Anwendung.",
        "The modem supports data compression and error correction and sends and receives faxes from any application."},
       {"Die Zulassung für den Betrieb am öffentlichen Telefonnetz liegt vor.",
        "It is approved for the public telephone network."},
       {"Mit der beiliegenden Kommunikationssoftware gelangen Sie in wenigen Minuten in Mailboxen und Online-Dienste.",
        "With the communication software supplied you reach bulletin boards and online services within minutes."},
       {"Die Netzwerkkarte wird automatisch erkannt und benötigt keine Einstellungen über Steckbrücken.",
        "The network card is detected automatically and needs no jumper settings."}}},
     {"Gerät, Telefonkabel, Netzteil, Software auf Diskette, Handbuch",
      "device, phone cable, power supply, software diskette, manual"}},
    {"SP", {"Speicher und Mainboards", "Memory and mainboards"},
     {{{{"PS/2-SIMM 8 MB 70 ns", "PS/2 SIMM 8 MB 70 ns"}, 12900, 50},
       {{"PS/2-SIMM 16 MB EDO", "PS/2 SIMM 16 MB EDO"}, 24900, 50},
       {{"Cache-Modul 256 KB", "Cache module 256 KB"}, 7900, 50},
       {{"Mainboard PCI 4 Steckplätze", "Mainboard PCI 4 slots"}, 28900, 900},
       {{"Prozessorlüfter mit Kugellager", "CPU fan with ball bearing"}, 1990, 150}}},
     {{{{"Bauform", "Type"}, {"72-polig, PS/2", "72-pin, PS/2"}},
       {{"Zugriffszeit", "Access time"}, {"70 ns", "70 ns"}},
       {{"Organisation", "Organisation"}, {"2M x 32, ohne Parität", "2M x 32, no parity"}},
       {{"Steckplätze", "Slots"}, {"4 x PCI, 3 x ISA", "4 x PCI, 3 x ISA"}},
       {{"Second-Level-Cache", "Second level cache"}, {"256 KB, erweiterbar auf 512 KB", "256 KB, expandable to 512 KB"}},
       {{"Betriebsspannung", "Voltage"}, {"5 V", "5 V"}}}},
     {{{"Die Module sind für den Einsatz in Markenrechnern getestet und werden paarweise ausgeliefert.",
        "The modules are tested in brand-name computers and are supplied in pairs."},
       {"Vor dem Einbau sollten Sie im Handbuch Ihres Mainboards nachsehen, welche Bestückung zulässig ist.",
        "Before fitting them, check the manual of your mainboard for the permitted combinations."},
       {"Defekte Module tauschen wir während der gesamten Garantiezeit ohne Rückfragen aus.",
        "Faulty modules are exchanged without question during the whole warranty period."},
       {"Das Mainboard bietet ein Flash-BIOS, das sich mit einer Diskette auf den neuesten Stand bringen lässt.",
        "The mainboard has a flash BIOS that can be updated from a diskette."}}},
     {"Modul oder Platine in antistatischer Verpackung, Einbauhinweise",
      "module or board in antistatic packing, fitting notes"}},
    {"EG", {"Tastaturen und Mäuse", "Keyboards and mice"},
     {{{{"Tastatur MF2 deutsch", "Keyboard MF2 German layout"}, 4900, 1100},
       {{"Maus seriell 3 Tasten", "Mouse serial 3 buttons"}, 2990, 200},
       {{"Trackball PS/2", "Trackball PS/2"}, 7900, 300},
       {{"Joystick analog", "Analogue joystick"}, 3990, 500},
       {{"Grafiktablett DIN A5", "Graphics tablet A5"}, 29900, 1600}}},
     {{{{"Tasten", "Keys"}, {"105, deutsche Belegung nach DIN", "105, German layout"}},
       {{"Anschluss", "Connector"}, {"PS/2 und seriell mit Adapter", "PS/2 and serial with adapter"}},
       {{"Auflösung", "Resolution"}, {"400 dpi", "400 dpi"}},
       {{"Kabellänge", "Cable length"}, {"1,8 m", "1.8 m"}},
       {{"Farbe", "Colour"}, {"lichtgrau", "light grey"}},
       {{"Treiber", "Driver"}, {"für DOS und grafische Oberflächen", "for DOS and graphical interfaces"}}}},
     {{{"Die Tastatur besitzt einen deutlichen Druckpunkt und eine deutsche Tastenbelegung nach DIN.",
        "The keyboard has a clear pressure point and a German layout."},
       {"Die Maus wird mit einem Adapter für den seriellen und den PS/2-Anschluss geliefert.",
        "The mouse comes with an adapter for both serial and PS/2 ports."},
       {"Ein ergonomisch geformtes Gehäuse ermöglicht ermüdungsfreies Arbeiten auch über viele Stunden.",
        "An ergonomically shaped case allows comfortable work for many hours."},
       {"Die Tasten sind auch nach Millionen Anschlägen noch gut lesbar.",
        "The key caps stay legible after millions of strokes."}}},
     {"Gerät, Adapter, Treiberdiskette, Kurzanleitung", "device, adapter, driver diskette, quick guide"}},
    {"SW", {"Software", "Software"},
     {{{{"Textverarbeitung Version 6.0", "Word processor version 6.0"}, 19900, 1200},
       {{"Tabellenkalkulation Version 5.0", "Spreadsheet version 5.0"}, 24900, 1200},
       {{"Virenscanner mit Updates", "Virus scanner with updates"}, 7900, 400},
       {{"Buchhaltung für Kleinbetriebe", "Bookkeeping for small firms"}, 34900, 1500},
       {{"Lernprogramm Zehnfingersystem", "Touch typing tutor"}, 4900, 400}}},
     {{{{"Datenträger", "Media"}, {"3,5-Zoll-Disketten und CD-ROM", "3.5-inch diskettes and CD-ROM"}},
       {{"Sprache", "Language"}, {"deutsch", "German"}},
       {{"Speicherbedarf", "Memory required"}, {"mindestens 4 MB", "at least 4 MB"}},
       {{"Festplattenbedarf", "Disk space"}, {"ca. 25 MB", "approx. 25 MB"}},
       {{"Lizenz", "Licence"}, {"Einzelplatz", "single user"}},
       {{"Handbuch", "Manual"}, {"gedruckt, 320 Seiten", "printed, 320 pages"}}}},
     {{{"Das Programm wird auf Disketten und auf CD-ROM mit gedrucktem Handbuch ausgeliefert.",
        "The program comes on diskettes and on CD-ROM with a printed manual."},
       {"Geöffnete Softwarepackungen sind vom Umtausch ausgeschlossen.",
        "Opened software packages cannot be exchanged."},
       {"Eine Demoversion zum Ausprobieren erhalten Sie kostenlos in unserem Ladengeschäft.",
        "A demo version is available free of charge in our shop."},
       {"Beim Umstieg von einer älteren Version werden Ihre Dokumente und Einstellungen übernommen.",
        "When you upgrade from an older version your documents and settings are kept."}}},
     {"Disketten, CD-ROM, Handbuch, Registrierkarte", "diskettes, CD-ROM, manual, registration card"}},
    {"ZB", {"Zubehör", "Accessories"},
     {{{{"Druckerkabel 1,8 m", "Printer cable 1.8 m"}, 990, 150},
       {{"Disketten 3,5\" HD 10 Stück", "Diskettes 3.5in HD pack of 10"}, 1290, 250},
       {{"Datenkassette 250 MB", "Data cartridge 250 MB"}, 3990, 150},
       {{"Überspannungsschutz 6-fach", "Surge protector 6 outlets"}, 4900, 700},
       {{"Mauspad mit Handauflage", "Mouse pad with wrist rest"}, 1490, 300}}},
     {{{{"Länge", "Length"}, {"1,8 m", "1.8 m"}},
       {{"Stecker", "Plugs"}, {"25-polig Sub-D auf Centronics", "25-pin D-sub to Centronics"}},
       {{"Kapazität", "Capacity"}, {"1,44 MB formatiert", "1.44 MB formatted"}},
       {{"Abschirmung", "Shielding"}, {"doppelt geschirmt", "double shielded"}},
       {{"Belastbarkeit", "Rating"}, {"3500 W, 16 A", "3500 W, 16 A"}},
       {{"Verpackung", "Packing"}, {"Kunststoffbox", "plastic box"}}}},
     {{{"Alle Kabel sind vollständig geschirmt und mit vergoldeten Steckern versehen.",
        "All cables are fully shielded and have gold-plated plugs."},
       {"Die Disketten sind fabrikneu, formatiert und einzeln geprüft.",
        "The diskettes are new, formatted and individually tested."},
       {"Zubehör dieser Art halten wir in großer Stückzahl am Lager.",
        "We keep accessories like these in stock in large numbers."},
       {"Ab zehn Stück gewähren wir einen Mengenrabatt von fünf Prozent.",
        "From ten pieces on we grant a five per cent quantity discount."}}},
     {"Artikel in Einzelverpackung", "article in single packing"}},
}};

// Twelve are enough for one memo, which takes at most 3 in the opening paragraph, 5 in the wrapped
// one and 3 in the note, 11 in all. Adding, removing or moving an entry changes the memos
// generated for existing seeds.
const std::array<TText, 12> kGeneralSentences = {{
    {"Alle Geräte werden vor der Auslieferung in unserer Werkstatt geprüft und mit einem Prüfprotokoll versehen.",
     "Every unit is tested in our workshop before delivery and comes with a test report."},
    {"Auf Wunsch bauen wir die Komponente gegen einen geringen Aufpreis direkt in Ihren Rechner ein und testen das komplette System.",
     "On request we fit the component into your computer for a small charge and test the complete system."},
    {"Die deutsche Installationsanleitung beschreibt jeden Schritt mit Abbildungen, so dass auch Einsteiger ohne Vorkenntnisse zurechtkommen.",
     "The installation guide shows every step with pictures, so that beginners manage without any prior knowledge."},
    {"Aktuelle Treiber und Hilfsprogramme erhalten Sie kostenlos über unsere Mailbox oder auf Diskette gegen Einsendung eines frankierten Rückumschlags.",
     "Current drivers and utilities are free from our bulletin board, or on diskette if you send a stamped addressed envelope."},
    {"Bei Fragen zur Konfiguration hilft Ihnen unsere Hotline montags bis freitags von 9 bis 18 Uhr.",
     "For questions about the setup our hotline helps you Monday to Friday from 9 am to 6 pm."},
    {"Der Artikel ist in der Regel ab Lager lieferbar; bei Bestellungen bis 15 Uhr erfolgt der Versand noch am selben Tag.",
     "The article is normally in stock; orders received by 3 pm are shipped the same day."},
    {"Für Schulen, Behörden und Wiederverkäufer gelten gesonderte Konditionen, die wir Ihnen gerne auf Anfrage mitteilen.",
     "Schools, public offices and resellers get special terms, which we will gladly tell you on request."},
    {"Im Reparaturfall holen wir das Gerät innerhalb der Garantiezeit kostenlos bei Ihnen ab.",
     "Within the warranty period we collect the unit from you free of charge for repair."},
    {"Ältere Modelle nehmen wir beim Kauf eines Neugeräts in Zahlung; den Restwert ermitteln wir nach einer kurzen Prüfung.",
     "We take older models in part exchange when you buy a new one; their value is set after a short check."},
    {"Sämtliche Komponenten stammen aus laufender Serienfertigung und sind keine Restposten.",
     "All components come from current production and are not remaindered stock."},
    {"Ein ausführliches Datenblatt senden wir Ihnen auf Anfrage gerne per Fax zu.",
     "A detailed data sheet can be faxed to you on request."},
    {"Unsere Techniker haben das Produkt mit allen gängigen Betriebssystemen und Netzwerken getestet.",
     "Our technicians have tested the product with all common operating systems and networks."},
}};
// clang-format on

const std::array<const char*, 10> kMakers = {
    "Kerntec",        "Nordlicht Elektronik", "Alvarez Data", "Hansen & Sohn",
    "Pacifica Micro", "Orion Computer",       "Tellwave",     "Brückner Systemtechnik",
    "Sunridge",       "Weserland EDV",
};

// The longest names have 21 characters, within the 24 columns of SUPPLIER and the 25 of VENDER.
const std::array<const char*, 6> kSuppliers = {
    "Ruhr-EDV Großhandel",   "Comptron Distribution", "Isar Datentechnik",
    "Atlantic Micro Supply", "Midwest Components",    "Harbor Data Wholesale",
};

// Repeated values weight the draw: 12 comes up in three cases of eight, 24 in two, the others in
// one each.
constexpr int kWarranties[] = {6, 12, 12, 12, 24, 24, 36, -1};

// Amounts stay whole cents up to this point, so prices are worked out in integers and turn into
// decimals only as text.
std::string Money(std::int64_t cents) {
    return FormatNumber(static_cast<double>(cents) / 100.0, 2);
}

// A list price moved by up to 10 % and rounded to .00 or .90, as shops price.
std::int64_t ShopPrice(TRandom& rng, int listCents) {
    // A list price of 37900 moved by 7 % is 40553 cents. The division below drops the cents,
    // leaving 405, so the result is 40500, or 40490 in three cases of ten.
    const std::int64_t moved = listCents + listCents * rng.Between(-10, 10) / 100;
    // At least one whole unit, so that taking off 10 cents cannot give zero or a negative price.
    const std::int64_t whole = std::max<std::int64_t>(moved / 100, 1);
    return whole * 100 + (rng.Percent(30) ? -10 : 0);
}

std::string Date(TRandom& rng) {
    // One statement for each draw fixes their order; inside a single expression the compiler could
    // choose it.
    const auto year = rng.Between(1994, 1997);
    const auto month = rng.Between(1, 12);
    // Stops at 28, which exists in every month, so no calendar check is needed.
    const auto day = rng.Between(1, 28);
    std::string s = std::to_string(year);
    // Month and day always get two digits, as the eight columns of a date field need: 7 March 1996
    // gives 19960307.
    s += static_cast<char>('0' + month / 10);
    s += static_cast<char>('0' + month % 10);
    s += static_cast<char>('0' + day / 10);
    s += static_cast<char>('0' + day % 10);
    return s;
}

// The category of record `Index`: articles come in runs of 12 per category, each run opened
// by a group record, as a catalogue is ordered.
constexpr std::uint64_t kRunLength = 12;

const TCategory& CategoryOf(std::uint64_t seed, std::uint64_t index) {
    // Records 0 to 11 share run 0, records 12 to 23 run 1, and so on, so all records of a run find
    // the same category. The changed seed keeps this generator apart from the records' own;
    // without it run 0 would draw the same numbers as record 0. Neighbouring runs may still get
    // the same category.
    TRandom runRng(seed ^ 0x5EED, index / kRunLength);
    return kCategories[runRng.Below(kCategories.size())];
}

constexpr std::string_view kHardEnd = "\r\n";
// It is written after a complete character, so its 0x8D is no valid UTF-8 there and ToCp437 passes
// it through.
constexpr std::string_view kSoftEnd = "\x8D\n";

// The sentences of one memo text, drawn without repeats: a category's own first, then the
// general ones, each list in an order of its own.
class TSentencePool {
  public:
    // Shuffling uses the caller's generator, so creating a pool already takes 14 draws, 3 for the
    // four category sentences and 11 for the twelve general ones. The pool keeps references to the
    // generator and the category and must not outlive them.
    TSentencePool(TRandom& rng, const TCategory& cat, bool german)
        : Rng_(rng), Cat_(cat), German_(german) {
        for (std::size_t i = 0; i < cat.Sentences.size(); ++i)
            Specific_.push_back(i);
        for (std::size_t i = 0; i < kGeneralSentences.size(); ++i)
            General_.push_back(i);
        Shuffle(Specific_);
        Shuffle(General_);
    }

    // A paragraph of up to `specific` sentences of the category and `general` others.
    std::string Paragraph(std::size_t specific, std::size_t general) {
        std::string p;
        auto add = [&p](const TText& t, bool german) {
            if (!p.empty()) p += ' ';
            p += t.In(german);
        };
        // Used sentences are removed from the back of the shuffled list, so later paragraphs from
        // the same pool cannot repeat them. When a list runs out the paragraph just gets shorter,
        // and with both empty it is an empty string.
        for (; specific > 0 && !Specific_.empty(); --specific, Specific_.pop_back())
            add(Cat_.Sentences[Specific_.back()], German_);
        for (; general > 0 && !General_.empty(); --general, General_.pop_back())
            add(kGeneralSentences[General_.back()], German_);
        return p;
    }

  private:
    // Fisher-Yates shuffle: each place from the last down is swapped with a random one at or
    // before it. std::shuffle would leave the use of the random numbers to the library, and other
    // libraries could give another order for the same seed.
    void Shuffle(std::vector<std::size_t>& list) {
        for (std::size_t i = list.size(); i > 1; --i)
            std::swap(list[i - 1], list[Rng_.Below(i)]);
    }

    TRandom& Rng_;
    const TCategory& Cat_;
    bool German_;
    // Indexes of the sentences not used so far, in drawing order from the back.
    std::vector<std::size_t> Specific_;
    std::vector<std::size_t> General_;
};

// A paragraph as a memo editor stores it: broken at word ends into lines of at most `width`
// characters, each break a soft return. The blank at a break is mostly dropped and now and
// then kept; a hyphenated word may break after its hyphen.
std::string SoftWrapped(TRandom& rng, std::string_view text, std::size_t width) {
    std::string out;
    std::string line;
    // Ends the current line with a soft return and starts an empty one. A kept blank is added
    // after the width was checked and does not count towards it.
    auto lineBreak = [&](bool keepBlank) {
        if (keepBlank) line += ' ';
        out += line;
        out += kSoftEnd;
        line.clear();
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        // Steps over the blank. After the last word this is beyond the end of the text, which ends
        // the loop.
        pos = end + 1;
        // The length the line would have with a blank and this word. Sizes are UTF-8 bytes, so an
        // umlaut counts twice here, and after conversion such a line is shorter than the width,
        // not longer.
        const std::size_t need = line.size() + (line.empty() ? 0 : 1) + word.size();
        // An empty line takes its word whatever the length. Without that test a word wider than
        // the line would put an empty line before itself.
        if (need > width && !line.empty()) {
            const std::size_t hyphen = word.find('-');
            // Checks whether the part up to and including the first hyphen still fits. With width
            // 60, a line of 50 and a word of 16 with its hyphen at 7, the whole word needs 67, but
            // 51 + 8 = 59 fits; the first part stays, and the rest opens the next line.
            if (hyphen != std::string_view::npos && need - word.size() + hyphen + 1 <= width) {
                line += ' ';
                line += word.substr(0, hyphen + 1);
                word.remove_prefix(hyphen + 1);
                // No blank here: the word goes on in the next line, and a blank would split it for
                // a reader that joins the lines.
                lineBreak(false);
            } else {
                lineBreak(rng.Percent(20));
            }
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    // The last line gets no soft return, as the caller ends the paragraph with a hard one.
    out += line;
    return out;
}

std::string MerkatoMemo(TRandom& rng, const TCategory& cat, const TProduct& product,
                        const char* maker, bool german) {
    // One pool for the whole memo, so no sentence appears twice in it.
    TSentencePool pool(rng, cat, german);
    std::string m;
    // The opening paragraph is one long line: the reader wraps it.
    m += product.Name.In(german);
    m += german ? " von " : " by ";
    m += maker;
    m += ". ";
    // Takes two or three of the category's four sentences, which leaves at least one for the
    // wrapped paragraph below.
    m += pool.Paragraph(2 + rng.Below(2), 2 + rng.Below(2));
    m += kHardEnd;
    m += kHardEnd;
    m += german ? "Technische Daten:" : "Specifications:";
    m += kHardEnd;
    // Three to six of the category's six specifications, from a random start and round past the
    // end. Starting at 4 with four of them gives 4, 5, 0, 1. More than six would repeat some.
    const std::size_t specs = 3 + rng.Below(4);
    const std::size_t first = rng.Below(cat.Specs.size());
    for (std::size_t i = 0; i < specs; ++i) {
        const TSpec& s = cat.Specs[(first + i) % cat.Specs.size()];
        m += "  - ";
        m += s.Key.In(german);
        m += ": ";
        m += s.Value.In(german);
        m += kHardEnd;
    }
    m += kHardEnd;
    // The only paragraph with soft returns. Its width is drawn for each memo, 58 to 66, so the
    // breaks do not sit at one fixed column throughout the table.
    m += SoftWrapped(rng, pool.Paragraph(1, 3 + rng.Below(3)),
                     static_cast<std::size_t>(rng.Between(58, 66)));
    m += kHardEnd;
    m += kHardEnd;
    m += german ? "Lieferumfang: " : "Package contents: ";
    m += cat.Delivery.In(german);
    m += kHardEnd;
    if (rng.Percent(10)) {
        // A path longer than any wrap width: the reader has to cut it without a break.
        m += german ? "Treiber-Update: " : "Driver update: ";
        // Each pair of backslashes in the source is one in the text. The path has no blank
        // anywhere, so a reader finds no word end to break at.
        m += "\\\\MAILBOX\\DOWNLOAD\\DATEIEN\\TREIBER\\";
        m += cat.Code;
        m += german ? "\\DEUTSCH" : "\\ENGLISH";
        m += "\\AKTUELL\\DISK1\\INSTALL\\SETUP_V";
        m += std::to_string(rng.Between(1, 4));
        m += '_';
        m += std::to_string(rng.Between(10, 99));
        m += ".EXE";
        m += kHardEnd;
    }
    // At least 4 of the general sentences are left at this point, and the note takes at most 3.
    if (rng.Percent(60)) {
        m += kHardEnd;
        m += german ? "Hinweis: " : "Note: ";
        m += pool.Paragraph(0, 2 + rng.Below(2));
        m += kHardEnd;
    }
    // Most texts end with a line end; some stop right after the last character.
    if (rng.Percent(15)) m.resize(m.size() - kHardEnd.size());
    // Converted last, as a whole: names, sentences and wrapping all work on UTF-8 up to here. The
    // optional cut just before is sound because every branch leaves the text with CR LF at its
    // end, so exactly those two bytes go.
    return ToCp437(m);
}

std::string GroupMemo(TRandom& rng, const TCategory& cat, bool german) {
    // Half of the group records have no memo. Their empty text takes no block in the memo file,
    // and the memo field stays blank, so readers meet that case too.
    if (rng.Percent(50)) return {};
    TSentencePool pool(rng, cat, german);
    std::string m = cat.Group.In(german);
    m += german ? ": unser aktuelles Angebot. " : ": our current range. ";
    m += pool.Paragraph(0, 2);
    m += kHardEnd;
    return ToCp437(m);
}

// Five digits in every case, 10000 to 99999: index 7 in category HD gives HD-10007. The numbers
// start over after 90000 records, so they are not unique in larger tables.
std::string ArticleNo(const TCategory& cat, std::uint64_t index) {
    return std::string(cat.Code) + "-" + std::to_string(10000 + index % 90000);
}

// Two letters, six digits and the extension make 12 characters, exactly the width of GIFNAME:
// index 7 in category HD gives HD100007.GIF. A longer category code would no longer fit.
std::string GifName(const TCategory& cat, std::uint64_t index) {
    return std::string(cat.Code) + std::to_string(100000 + index % 900000) + ".GIF";
}

} // namespace

TMerkatoStyle Dbase3Style() {
    TMerkatoStyle s;
    // Any version byte other than 0x8B selects the dBASE III memo layout, so this byte also
    // decides how the .DBT is written.
    s.Version = 0x83;
    s.Valuta = "DM";
    s.ShopType = "MEMO";
    s.MemoScreen = "MEMOWIN";
    // In the order of the table's fields: first foreground and background, then the second pair.
    s.Colours = {15, 1, 14, 1};
    s.UniformTax = true;
    s.Tax = 15;
    s.UniformWarranty = true;
    s.Warranty = -1;
    return s;
}

TMerkatoStyle Dbase4Style() {
    TMerkatoStyle s;
    // Selects the dBASE IV memo layout, the one WriteDamagedMerkatoTable counts its blocks in.
    s.Version = 0x8B;
    s.Valuta = "EUR";
    s.ShopType = "MEMO3";
    s.Colours = {7, 0, -1, -1};
    s.UniformTax = false;
    s.UniformWarranty = false;
    // Marks the last record of every 13 as deleted: indexes 12 and 25 among the first 36. Index 12
    // also opens a run, so a deleted group record is among them.
    s.DeletedEvery = 13;
    return s;
}

TGenTable MerkatoTable(std::uint8_t version) {
    TGenTable t;
    t.Version = version;
    // A fixed date, so the files do not change with the day they are generated.
    t.Year = 1997;
    t.Month = 3;
    t.Day = 14;
    // The order is that of MerkatoField, which the records are filled by. ARTICLE is the field of
    // type M that makes TShopWriter create a memo file; its ten columns hold a block number, not
    // text.
    t.Fields = {
        {"RECTYPE", 'C', 1, 0},     {"ITEM", 'C', 40, 0},       {"ARTICLENO", 'C', 12, 0},
        {"SELL_PRICE", 'N', 8, 2},  {"TAX", 'N', 5, 2},         {"WARRANTY", 'N', 3, 0},
        {"STORAGE", 'N', 10, 0},    {"TRANSFER1", 'N', 12, 2},  {"TRANSFER2", 'N', 12, 2},
        {"TRANSFER3", 'N', 12, 2},  {"TRANSFER4", 'N', 12, 2},  {"TRANSFER5", 'N', 12, 2},
        {"BUY_PRICE1", 'N', 12, 2}, {"BUY_PRICE2", 'N', 12, 2}, {"BUY_PRICE3", 'N', 12, 2},
        {"ARTICLE", 'M', 10, 0},    {"GIFNAME", 'C', 12, 0},    {"SUPPLIER", 'C', 24, 0},
        {"CHANGED", 'D', 8, 0},     {"VALUTA", 'C', 3, 0},      {"SHOPTYPE", 'C', 8, 0},
        {"MEMOSCREEN", 'C', 8, 0},  {"FGDCOLOR1", 'N', 2, 0},   {"BGDCOLOR1", 'N', 2, 0},
        {"FGDCOLOR2", 'N', 2, 0},   {"BGDCOLOR2", 'N', 2, 0},   {"ONSALE", 'L', 1, 0},
    };
    return t;
}

TGenTable OrvaloTable() {
    TGenTable t;
    // No field of type M follows, so this table is written without a .DBT file.
    t.Version = 0x03;
    t.Year = 1996;
    t.Month = 11;
    t.Day = 2;
    t.Fields = {
        {"STOCKNO", 'C', 10, 0},   {"CATEGORY", 'C', 24, 0}, {"NOMENCLA", 'C', 40, 0},
        {"MANUFACTU", 'C', 25, 0}, {"VENDER", 'C', 25, 0},   {"COST", 'N', 10, 2},
        {"MARKUP", 'N', 5, 2},     {"WEIGHT", 'N', 8, 3},    {"QUANTITY", 'N', 6, 0},
        {"UNIT", 'C', 4, 0},       {"GIFNAME", 'C', 12, 0},  {"UPDATED", 'D', 8, 0},
    };
    return t;
}

// Gives the same record for the same style, seed and index, whatever was generated before. The
// order of the statements counts as well as their content, since each draw moves the generator on.
// The memo text is returned beside the values; its field stays blank until TShopWriter knows the
// block.
TShopRecord MerkatoRecord(const TMerkatoStyle& style, std::uint64_t seed, std::uint64_t index) {
    TRandom rng(seed, index);
    const TCategory& cat = CategoryOf(seed, index);
    const bool german = rng.Percent(75);
    TShopRecord r;
    // Every field starts empty, and one not set below is written blank, such as the article number
    // and supplier of a group record.
    r.Values.assign(mfCount, std::string());
    TGenRecord& v = r.Values;
    // The first test also keeps a value of 0, meaning no deleted records, from reaching the
    // remainder.
    r.Deleted = style.DeletedEvery > 0 && index % style.DeletedEvery == style.DeletedEvery - 1;

    // A uniform style takes no draw here, so the same seed and index give different later values
    // in the two styles.
    if (style.UniformTax) {
        v[mfTax] = FormatNumber(style.Tax, 2);
    } else {
        // A single roll decides among three values: 16 for 78 of 100, 7 for the next 14 and -1 for
        // the last 8. A new roll for each comparison would shift these shares.
        const unsigned roll = static_cast<unsigned>(rng.Below(100));
        v[mfTax] = FormatNumber(roll < 78 ? 16.0 : roll < 92 ? 7.0 : -1.0, 2);
    }
    v[mfWarranty] = std::to_string(
        style.UniformWarranty ? style.Warranty : kWarranties[rng.Below(std::size(kWarranties))]);
    v[mfValuta] = style.Valuta;
    v[mfShopType] = style.ShopType;
    v[mfMemoScreen] = style.MemoScreen;
    for (std::size_t i = 0; i < 4; ++i)
        v[mfColour1 + i] = std::to_string(style.Colours[i]);
    v[mfChanged] = Date(rng);
    // All five start at -1.00. Group records keep it, and articles replace some of them below.
    for (std::size_t i = 0; i < 5; ++i)
        v[mfTransfer1 + i] = "-1.00";

    // True for indexes 0, 12, 24 and so on. The branch returns before any product is drawn, so a
    // group record has no maker, price or purchase price of its own.
    if (index % kRunLength == 0) {
        // A group record heads each run of articles: a title, no price, no stock.
        v[mfRecType] = "G";
        v[mfItem] = ToCp437(cat.Group.In(german));
        v[mfSellPrice] = "0.00";
        v[mfStorage] = "0";
        for (std::size_t i = 0; i < 3; ++i)
            v[mfBuyPrice1 + i] = "0.00";
        v[mfGifName] = std::string("GRP_") + cat.Code + ".GIF";
        v[mfOnSale] = "F";
        r.Memo = GroupMemo(rng, cat, german);
        return r;
    }

    const TProduct& product = rng.Pick(cat.Products);
    const char* maker = rng.Pick(kMakers);
    // The transfer and purchase prices below are percentages of this rounded price, not of the
    // list price, so they stay below what the record sells for.
    const std::int64_t price = ShopPrice(rng, product.Price);
    v[mfRecType] = rng.Percent(8) ? "S" : "A";
    v[mfItem] = ToCp437(product.Name.In(german));
    // About one article in 25 has no number, a case readers of the table must cope with.
    if (!rng.Percent(4)) v[mfArticleNo] = ArticleNo(cat, index);
    v[mfSellPrice] = Money(price);
    // One roll again: 20 of 100 have no stock, 4 have a negative one from -1 to -20, and the
    // remaining 76 have 1 to 250.
    const unsigned stock = static_cast<unsigned>(rng.Below(100));
    v[mfStorage] = std::to_string(stock < 20   ? 0
                                  : stock < 24 ? -rng.Between(1, 20)
                                               : rng.Between(1, 250));
    // Each of the five has its own chance of 20 %. A price of 40490 at 85 % gives 34416 cents, the
    // fraction being dropped.
    for (std::size_t i = 0; i < 5; ++i)
        if (rng.Percent(20)) v[mfTransfer1 + i] = Money(price * rng.Between(80, 95) / 100);
    // Purchase prices of up to three suppliers; 0 where a supplier does not carry it.
    v[mfBuyPrice1] = Money(rng.Percent(95) ? price * rng.Between(60, 75) / 100 : 0);
    // The second and third supplier carry fewer articles, 50 and 20 of 100 against 95 for the
    // first, so some records have a price from one alone and a few from none.
    v[mfBuyPrice1 + 1] = Money(rng.Percent(50) ? price * rng.Between(60, 78) / 100 : 0);
    v[mfBuyPrice1 + 2] = Money(rng.Percent(20) ? price * rng.Between(62, 80) / 100 : 0);
    // About a third of the articles have no picture name.
    if (rng.Percent(65)) v[mfGifName] = GifName(cat, index);
    v[mfSupplier] = ToCp437(rng.Pick(kSuppliers));
    v[mfOnSale] = rng.Percent(10) ? "T" : "F";
    r.Memo = MerkatoMemo(rng, cat, product, maker, german);
    return r;
}

TShopRecord OrvaloRecord(std::uint64_t seed, std::uint64_t index) {
    // 0.30 is listed twice and so comes up in two of seven draws.
    static constexpr std::array<const char*, 7> kMarkups = {"0.25", "0.30", "0.30", "0.35",
                                                            "0.40", "0.50", "0.00"};
    TRandom rng(seed, index);
    const TCategory& cat = CategoryOf(seed, index);
    const TProduct& product = rng.Pick(cat.Products);
    TShopRecord r;
    r.Values.assign(ofCount, std::string());
    TGenRecord& v = r.Values;
    // Index 28 is the first one deleted, so a table of 36 records has exactly one.
    r.Deleted = index % 29 == 28;
    // Dealer costs in dollars, to the cent.
    const std::int64_t cost = std::int64_t(product.Price) * 2 / 5 * rng.Between(90, 110) / 100;
    // One record in twenty has no stock number.
    if (!rng.Percent(5)) v[ofStockNo] = ArticleNo(cat, index);
    // The English texts are plain ASCII and need no conversion, unlike the names of makers and
    // suppliers, which contain umlauts and ß.
    v[ofCategory] = cat.Group.En;
    v[ofNomencla] = product.Name.En;
    v[ofManufactu] = ToCp437(rng.Pick(kMakers));
    v[ofVender] = ToCp437(rng.Pick(kSuppliers));
    v[ofCost] = Money(cost);
    v[ofMarkup] = rng.Pick(kMarkups);
    // Grams to kilograms with three decimals: 700 g and 25 more become 0.725. The added 0 to 50 g
    // lets records of the same product differ.
    v[ofWeight] = FormatNumber(static_cast<double>(product.Grams + rng.Between(0, 50)) / 1000.0, 3);
    v[ofQuantity] = std::to_string(rng.Between(0, 400));
    v[ofUnit] = rng.Percent(85) ? "EA" : "BOX";
    if (rng.Percent(60)) v[ofGifName] = GifName(cat, index);
    v[ofUpdated] = Date(rng);
    return r;
}

// The two files of one table: the records, and the memo file when the layout has a memo
// field. Texts of the memo field go to the memo file; the record gets their first block.
class TShopWriter {
  public:
    // Members are initialised in the order of their declaration, so the memo field and the version
    // are read from `table` before Dbf_ takes it over by move. Declaring Dbf_ earlier would have
    // them read a table already moved from.
    TShopWriter(const std::string& base, TGenTable table)
        : MemoField_(MemoFieldOf(table)), Version_(table.Version),
          Dbf_(base + ".DBF", std::move(table)) {
        // Works from the saved version, because the table has been moved away by now.
        if (MemoField_ != kNoMemo) Dbt_.emplace(base + ".DBT", DbtLayoutOf(Version_));
    }

    void Add(const TShopRecord& record) {
        // A table without a memo field gets its record as it is, and any memo text is ignored.
        if (!Dbt_) {
            Dbf_.Add(record.Values, record.Deleted);
            return;
        }
        // A copy, as the caller's record is const and the block number has to go into the memo
        // field.
        Values_ = record.Values;
        // A record may leave out trailing fields; this makes room up to the memo field.
        if (Values_.size() <= MemoField_) Values_.resize(MemoField_ + 1);
        // The memo goes first because its block number is part of the record that follows.
        const std::uint32_t block = Dbt_->Add(record.Memo);
        // Block 0 stands for no memo and is written as a blank field, not as the digit 0.
        Values_[MemoField_] = block == 0 ? std::string() : std::to_string(block);
        Dbf_.Add(Values_, record.Deleted);
    }

    bool Finish() {
        // The memo file is finished in a statement of its own, and the table is then finished
        // before the result is looked at, so a failure of one does not leave the other incomplete.
        const bool memoOk = !Dbt_ || Dbt_->Finish();
        return Dbf_.Finish() && memoOk;
    }

  private:
    // The largest value of the type, which no real field position reaches.
    static constexpr std::size_t kNoMemo = static_cast<std::size_t>(-1);

    // Finds the first field of type M, position 15 in the Merkato table. A second one would be
    // written like an ordinary field, with whatever the record holds for it.
    static std::size_t MemoFieldOf(const TGenTable& table) {
        const auto it = std::find_if(table.Fields.begin(), table.Fields.end(),
                                     [](const TGenField& f) { return f.Type == 'M'; });
        return it == table.Fields.end() ? kNoMemo
                                        : static_cast<std::size_t>(it - table.Fields.begin());
    }

    std::size_t MemoField_;
    std::uint8_t Version_;
    TDbfWriter Dbf_;
    // Empty for a table without a memo field; Add and Finish test it rather than the field
    // position.
    std::optional<TDbtWriter> Dbt_;
    // Kept between calls so that its storage can be used again for the next record.
    TGenRecord Values_;
};

TShopTableWriter::TShopTableWriter(const std::string& base, TGenTable table)
    : Impl_(std::make_unique<TShopWriter>(base, std::move(table))) {}

// Defined here, where TShopWriter is a complete type, which destroying the object behind Impl_
// requires.
TShopTableWriter::~TShopTableWriter() = default;

void TShopTableWriter::Add(const TShopRecord& record) {
    Impl_->Add(record);
}

// The call that completes both files and reports whether they were written, so callers need it
// after the last Add.
bool TShopTableWriter::Finish() {
    return Impl_->Finish();
}

// Records are made and written one at a time, so memory does not grow with their number. As each
// depends on its own index, a longer table begins with the same records as a shorter one of the
// same seed and style.
bool WriteMerkatoTable(const std::string& base, const TMerkatoStyle& style, std::uint32_t records,
                       std::uint64_t seed) {
    TShopTableWriter w(base, MerkatoTable(style.Version));
    for (std::uint32_t i = 0; i < records; ++i)
        w.Add(MerkatoRecord(style, seed, i));
    return w.Finish();
}

// Works like WriteMerkatoTable, but leaves a .DBF file alone.
bool WriteOrvaloTable(const std::string& base, std::uint32_t records, std::uint64_t seed) {
    TShopTableWriter w(base, OrvaloTable());
    for (std::uint32_t i = 0; i < records; ++i)
        w.Add(OrvaloRecord(seed, i));
    return w.Finish();
}

bool WriteDamagedMerkatoTable(const std::string& base, std::uint32_t records, std::uint64_t seed,
                              std::uint32_t damaged) {
    // The same style has to be used for writing the table and for counting its blocks below, or
    // the position found would belong to other texts.
    const TMerkatoStyle style = Dbase4Style();
    // `damaged` counts records from 1, so 6 means index 5. The range is tested first, and a number
    // outside the table writes nothing.
    if (damaged == 0 || damaged > records || !WriteMerkatoTable(base, style, records, seed))
        return false;
    // The memo's first block: block 0 is the file's header, each memo before it takes its
    // blocks in turn.
    std::uint32_t block = 1;
    for (std::uint32_t i = 0; i + 1 < damaged; ++i) {
        // Generates the record again rather than reading the file, which works because a record
        // follows from style, seed and index alone.
        const std::size_t text = MerkatoRecord(style, seed, i).Memo.size();
        if (text > 0) block += DbtBlocksFor(TDbtLayout::Dbase4, text); // an empty memo has none
    }
    // An empty memo has no block, and the position found would be that of the next memo in the
    // file.
    if (MerkatoRecord(style, seed, damaged - 1).Memo.empty()) return false;
    // Opened for input as well as output, which keeps the file just written; output alone would
    // empty it.
    std::fstream dbt(base + ".DBT", std::ios::in | std::ios::out | std::ios::binary);
    // Widened before the multiplication, so the offset in a large file does not overflow 32 bits.
    dbt.seekp(static_cast<std::streamoff>(block) * 512);
    // Overwrites the 0xFF 0xFF that opens a dBASE IV memo block. The length and the text behind it
    // stay as they were, so just this one memo loses its valid header.
    dbt.write("\0\0", 2);
    return static_cast<bool>(dbt);
}

} // namespace merk::tablegen
