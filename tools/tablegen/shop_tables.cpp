// Shop product tables: field layouts, computer-shop records with memo texts, table writers.
#include "tablegen/shop_tables.h"

#include "tablegen/memo_gen.h"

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
    mfBuyPrice1 = mfTransfer1 + 5,
    mfArticle = mfBuyPrice1 + 3,
    mfGifName,
    mfSupplier,
    mfChanged,
    mfValuta,
    mfShopType,
    mfMemoScreen,
    mfColour1,
    mfOnSale = mfColour1 + 4,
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
    ofCount
};

// SplitMix64 steps: small, fast, and the same sequence on every platform.
class TRandom {
  public:
    TRandom(std::uint64_t Seed, std::uint64_t Index) : State_(Mix(Mix(Seed) ^ Index)) {}

    std::uint64_t Next() { return State_ = Mix(State_); }
    // A number from 0 to N - 1.
    std::size_t Below(std::size_t N) { return static_cast<std::size_t>(Next() % N); }
    std::int64_t Between(std::int64_t Low, std::int64_t High) {
        return Low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(High - Low + 1));
    }
    bool Percent(unsigned P) { return Next() % 100 < P; }
    template <typename T, std::size_t N> const T& Pick(const std::array<T, N>& Items) {
        return Items[Below(N)];
    }

  private:
    static std::uint64_t Mix(std::uint64_t X) {
        X += 0x9E3779B97F4A7C15ULL;
        X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ULL;
        X = (X ^ (X >> 27)) * 0x94D049BB133111EBULL;
        return X ^ (X >> 31);
    }

    std::uint64_t State_;
};

// The source texts are UTF-8; the tables hold code page 437, as the shop's DOS programs
// wrote them. Only the two-byte letters the texts use are mapped; every other byte, the
// soft return 0x8D among them, passes unchanged.
std::string ToCp437(std::string_view Text) {
    static constexpr std::array<std::pair<char32_t, char>, 9> Map = {{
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
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const auto Lead = static_cast<unsigned char>(Text[I]);
        const bool Pair = (Lead == 0xC2 || Lead == 0xC3) && I + 1 < Text.size() &&
                          (static_cast<unsigned char>(Text[I + 1]) & 0xC0) == 0x80;
        if (!Pair) {
            Out += Text[I];
            continue;
        }
        const char32_t Code = ((Lead & 0x1F) << 6) | (static_cast<unsigned char>(Text[++I]) & 0x3F);
        const auto Hit =
            std::find_if(Map.begin(), Map.end(), [Code](const auto& M) { return M.first == Code; });
        Out += Hit != Map.end() ? Hit->second : '?';
    }
    return Out;
}

// A text in the shop's two languages.
struct TText {
    const char* De;
    const char* En;
    const char* In(bool German) const { return German ? De : En; }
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
    std::array<TProduct, 5> Products;
    std::array<TSpec, 6> Specs;
    std::array<TText, 4> Sentences;
    TText Delivery;
};

// clang-format off
const std::array<TCategory, 9> Categories = {{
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

const std::array<TText, 12> GeneralSentences = {{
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

const std::array<const char*, 10> Makers = {
    "Kerntec",        "Nordlicht Elektronik", "Alvarez Data", "Hansen & Sohn",
    "Pacifica Micro", "Orion Computer",       "Tellwave",     "Brückner Systemtechnik",
    "Sunridge",       "Weserland EDV",
};

const std::array<const char*, 6> Suppliers = {
    "Ruhr-EDV Großhandel",   "Comptron Distribution", "Isar Datentechnik",
    "Atlantic Micro Supply", "Midwest Components",    "Harbor Data Wholesale",
};

constexpr int Warranties[] = {6, 12, 12, 12, 24, 24, 36, -1};

std::string Money(std::int64_t Cents) {
    return FormatNumber(static_cast<double>(Cents) / 100.0, 2);
}

// A list price moved by up to 10 % and rounded to .00 or .90, as shops price.
std::int64_t ShopPrice(TRandom& Rng, int ListCents) {
    const std::int64_t Moved = ListCents + ListCents * Rng.Between(-10, 10) / 100;
    const std::int64_t Whole = std::max<std::int64_t>(Moved / 100, 1);
    return Whole * 100 + (Rng.Percent(30) ? -10 : 0);
}

std::string Date(TRandom& Rng) {
    const auto Year = Rng.Between(1994, 1997);
    const auto Month = Rng.Between(1, 12);
    const auto Day = Rng.Between(1, 28);
    std::string S = std::to_string(Year);
    S += static_cast<char>('0' + Month / 10);
    S += static_cast<char>('0' + Month % 10);
    S += static_cast<char>('0' + Day / 10);
    S += static_cast<char>('0' + Day % 10);
    return S;
}

// The category of record `Index`: articles come in runs of 12 per category, each run opened
// by a group record, as a catalogue is ordered.
constexpr std::uint64_t RunLength = 12;

const TCategory& CategoryOf(std::uint64_t Seed, std::uint64_t Index) {
    TRandom RunRng(Seed ^ 0x5EED, Index / RunLength);
    return Categories[RunRng.Below(Categories.size())];
}

constexpr std::string_view HardEnd = "\r\n";
constexpr std::string_view SoftEnd = "\x8D\n";

// The sentences of one memo text, drawn without repeats: a category's own first, then the
// general ones, each list in an order of its own.
class TSentencePool {
  public:
    TSentencePool(TRandom& Rng, const TCategory& Cat, bool German)
        : Rng_(Rng), Cat_(Cat), German_(German) {
        for (std::size_t I = 0; I < Cat.Sentences.size(); ++I)
            Specific_.push_back(I);
        for (std::size_t I = 0; I < GeneralSentences.size(); ++I)
            General_.push_back(I);
        Shuffle(Specific_);
        Shuffle(General_);
    }

    // A paragraph of up to `Specific` sentences of the category and `General` others.
    std::string Paragraph(std::size_t Specific, std::size_t General) {
        std::string P;
        auto Add = [&P](const TText& T, bool German) {
            if (!P.empty()) P += ' ';
            P += T.In(German);
        };
        for (; Specific > 0 && !Specific_.empty(); --Specific, Specific_.pop_back())
            Add(Cat_.Sentences[Specific_.back()], German_);
        for (; General > 0 && !General_.empty(); --General, General_.pop_back())
            Add(GeneralSentences[General_.back()], German_);
        return P;
    }

  private:
    void Shuffle(std::vector<std::size_t>& List) {
        for (std::size_t I = List.size(); I > 1; --I)
            std::swap(List[I - 1], List[Rng_.Below(I)]);
    }

    TRandom& Rng_;
    const TCategory& Cat_;
    bool German_;
    std::vector<std::size_t> Specific_;
    std::vector<std::size_t> General_;
};

// A paragraph as a memo editor stores it: broken at word ends into lines of at most `Width`
// characters, each break a soft return. The blank at a break is mostly dropped and now and
// then kept; a hyphenated word may break after its hyphen.
std::string SoftWrapped(TRandom& Rng, std::string_view Text, std::size_t Width) {
    std::string Out;
    std::string Line;
    auto Break = [&](bool KeepBlank) {
        if (KeepBlank) Line += ' ';
        Out += Line;
        Out += SoftEnd;
        Line.clear();
    };
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
        std::size_t End = Text.find(' ', Pos);
        if (End == std::string_view::npos) End = Text.size();
        std::string_view Word = Text.substr(Pos, End - Pos);
        Pos = End + 1;
        const std::size_t Need = Line.size() + (Line.empty() ? 0 : 1) + Word.size();
        if (Need > Width && !Line.empty()) {
            const std::size_t Hyphen = Word.find('-');
            if (Hyphen != std::string_view::npos && Need - Word.size() + Hyphen + 1 <= Width) {
                Line += ' ';
                Line += Word.substr(0, Hyphen + 1);
                Word.remove_prefix(Hyphen + 1);
                Break(false);
            } else {
                Break(Rng.Percent(20));
            }
        }
        if (!Line.empty()) Line += ' ';
        Line += Word;
    }
    Out += Line;
    return Out;
}

std::string MerkatoMemo(TRandom& Rng, const TCategory& Cat, const TProduct& Product,
                        const char* Maker, bool German) {
    TSentencePool Pool(Rng, Cat, German);
    std::string M;
    // The opening paragraph is one long line: the reader wraps it.
    M += Product.Name.In(German);
    M += German ? " von " : " by ";
    M += Maker;
    M += ". ";
    M += Pool.Paragraph(2 + Rng.Below(2), 2 + Rng.Below(2));
    M += HardEnd;
    M += HardEnd;
    M += German ? "Technische Daten:" : "Specifications:";
    M += HardEnd;
    const std::size_t Specs = 3 + Rng.Below(4);
    const std::size_t First = Rng.Below(Cat.Specs.size());
    for (std::size_t I = 0; I < Specs; ++I) {
        const TSpec& S = Cat.Specs[(First + I) % Cat.Specs.size()];
        M += "  - ";
        M += S.Key.In(German);
        M += ": ";
        M += S.Value.In(German);
        M += HardEnd;
    }
    M += HardEnd;
    M += SoftWrapped(Rng, Pool.Paragraph(1, 3 + Rng.Below(3)),
                     static_cast<std::size_t>(Rng.Between(58, 66)));
    M += HardEnd;
    M += HardEnd;
    M += German ? "Lieferumfang: " : "Package contents: ";
    M += Cat.Delivery.In(German);
    M += HardEnd;
    if (Rng.Percent(10)) {
        // A path longer than any wrap width: the reader has to cut it without a break.
        M += German ? "Treiber-Update: " : "Driver update: ";
        M += "\\\\MAILBOX\\DOWNLOAD\\DATEIEN\\TREIBER\\";
        M += Cat.Code;
        M += German ? "\\DEUTSCH" : "\\ENGLISH";
        M += "\\AKTUELL\\DISK1\\INSTALL\\SETUP_V";
        M += std::to_string(Rng.Between(1, 4));
        M += '_';
        M += std::to_string(Rng.Between(10, 99));
        M += ".EXE";
        M += HardEnd;
    }
    if (Rng.Percent(60)) {
        M += HardEnd;
        M += German ? "Hinweis: " : "Note: ";
        M += Pool.Paragraph(0, 2 + Rng.Below(2));
        M += HardEnd;
    }
    // Most texts end with a line end; some stop right after the last character.
    if (Rng.Percent(15)) M.resize(M.size() - HardEnd.size());
    return ToCp437(M);
}

std::string GroupMemo(TRandom& Rng, const TCategory& Cat, bool German) {
    if (Rng.Percent(50)) return {};
    TSentencePool Pool(Rng, Cat, German);
    std::string M = Cat.Group.In(German);
    M += German ? ": unser aktuelles Angebot. " : ": our current range. ";
    M += Pool.Paragraph(0, 2);
    M += HardEnd;
    return ToCp437(M);
}

std::string ArticleNo(const TCategory& Cat, std::uint64_t Index) {
    return std::string(Cat.Code) + "-" + std::to_string(10000 + Index % 90000);
}

std::string GifName(const TCategory& Cat, std::uint64_t Index) {
    return std::string(Cat.Code) + std::to_string(100000 + Index % 900000) + ".GIF";
}

} // namespace

TMerkatoStyle Dbase3Style() {
    TMerkatoStyle S;
    S.Version = 0x83;
    S.Valuta = "DM";
    S.ShopType = "MEMO";
    S.MemoScreen = "MEMOWIN";
    S.Colours = {15, 1, 14, 1};
    S.UniformTax = true;
    S.Tax = 15;
    S.UniformWarranty = true;
    S.Warranty = -1;
    return S;
}

TMerkatoStyle Dbase4Style() {
    TMerkatoStyle S;
    S.Version = 0x8B;
    S.Valuta = "EUR";
    S.ShopType = "MEMO3";
    S.Colours = {7, 0, -1, -1};
    S.UniformTax = false;
    S.UniformWarranty = false;
    S.DeletedEvery = 13;
    return S;
}

TGenTable MerkatoTable(std::uint8_t Version) {
    TGenTable T;
    T.Version = Version;
    T.Year = 1997;
    T.Month = 3;
    T.Day = 14;
    T.Fields = {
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
    return T;
}

TGenTable OrvaloTable() {
    TGenTable T;
    T.Version = 0x03;
    T.Year = 1996;
    T.Month = 11;
    T.Day = 2;
    T.Fields = {
        {"STOCKNO", 'C', 10, 0},   {"CATEGORY", 'C', 24, 0}, {"NOMENCLA", 'C', 40, 0},
        {"MANUFACTU", 'C', 25, 0}, {"VENDER", 'C', 25, 0},   {"COST", 'N', 10, 2},
        {"MARKUP", 'N', 5, 2},     {"WEIGHT", 'N', 8, 3},    {"QUANTITY", 'N', 6, 0},
        {"UNIT", 'C', 4, 0},       {"GIFNAME", 'C', 12, 0},  {"UPDATED", 'D', 8, 0},
    };
    return T;
}

TShopRecord MerkatoRecord(const TMerkatoStyle& Style, std::uint64_t Seed, std::uint64_t Index) {
    TRandom Rng(Seed, Index);
    const TCategory& Cat = CategoryOf(Seed, Index);
    const bool German = Rng.Percent(75);
    TShopRecord R;
    R.Values.assign(mfCount, std::string());
    TGenRecord& V = R.Values;
    R.Deleted = Style.DeletedEvery > 0 && Index % Style.DeletedEvery == Style.DeletedEvery - 1;

    if (Style.UniformTax) {
        V[mfTax] = FormatNumber(Style.Tax, 2);
    } else {
        const unsigned Roll = static_cast<unsigned>(Rng.Below(100));
        V[mfTax] = FormatNumber(Roll < 78 ? 16.0 : Roll < 92 ? 7.0 : -1.0, 2);
    }
    V[mfWarranty] = std::to_string(
        Style.UniformWarranty ? Style.Warranty : Warranties[Rng.Below(std::size(Warranties))]);
    V[mfValuta] = Style.Valuta;
    V[mfShopType] = Style.ShopType;
    V[mfMemoScreen] = Style.MemoScreen;
    for (std::size_t I = 0; I < 4; ++I)
        V[mfColour1 + I] = std::to_string(Style.Colours[I]);
    V[mfChanged] = Date(Rng);
    for (std::size_t I = 0; I < 5; ++I)
        V[mfTransfer1 + I] = "-1.00";

    if (Index % RunLength == 0) {
        // A group record heads each run of articles: a title, no price, no stock.
        V[mfRecType] = "G";
        V[mfItem] = ToCp437(Cat.Group.In(German));
        V[mfSellPrice] = "0.00";
        V[mfStorage] = "0";
        for (std::size_t I = 0; I < 3; ++I)
            V[mfBuyPrice1 + I] = "0.00";
        V[mfGifName] = std::string("GRP_") + Cat.Code + ".GIF";
        V[mfOnSale] = "F";
        R.Memo = GroupMemo(Rng, Cat, German);
        return R;
    }

    const TProduct& Product = Rng.Pick(Cat.Products);
    const char* Maker = Rng.Pick(Makers);
    const std::int64_t Price = ShopPrice(Rng, Product.Price);
    V[mfRecType] = Rng.Percent(8) ? "S" : "A";
    V[mfItem] = ToCp437(Product.Name.In(German));
    if (!Rng.Percent(4)) V[mfArticleNo] = ArticleNo(Cat, Index);
    V[mfSellPrice] = Money(Price);
    const unsigned Stock = static_cast<unsigned>(Rng.Below(100));
    V[mfStorage] = std::to_string(Stock < 20   ? 0
                                  : Stock < 24 ? -Rng.Between(1, 20)
                                               : Rng.Between(1, 250));
    for (std::size_t I = 0; I < 5; ++I)
        if (Rng.Percent(20)) V[mfTransfer1 + I] = Money(Price * Rng.Between(80, 95) / 100);
    // Purchase prices of up to three suppliers; 0 where a supplier does not carry it.
    V[mfBuyPrice1] = Money(Rng.Percent(95) ? Price * Rng.Between(60, 75) / 100 : 0);
    V[mfBuyPrice1 + 1] = Money(Rng.Percent(50) ? Price * Rng.Between(60, 78) / 100 : 0);
    V[mfBuyPrice1 + 2] = Money(Rng.Percent(20) ? Price * Rng.Between(62, 80) / 100 : 0);
    if (Rng.Percent(65)) V[mfGifName] = GifName(Cat, Index);
    V[mfSupplier] = ToCp437(Rng.Pick(Suppliers));
    V[mfOnSale] = Rng.Percent(10) ? "T" : "F";
    R.Memo = MerkatoMemo(Rng, Cat, Product, Maker, German);
    return R;
}

TShopRecord OrvaloRecord(std::uint64_t Seed, std::uint64_t Index) {
    static constexpr std::array<const char*, 7> Markups = {"0.25", "0.30", "0.30", "0.35",
                                                           "0.40", "0.50", "0.00"};
    TRandom Rng(Seed, Index);
    const TCategory& Cat = CategoryOf(Seed, Index);
    const TProduct& Product = Rng.Pick(Cat.Products);
    TShopRecord R;
    R.Values.assign(ofCount, std::string());
    TGenRecord& V = R.Values;
    R.Deleted = Index % 29 == 28;
    // Dealer costs in dollars, to the cent.
    const std::int64_t Cost = std::int64_t(Product.Price) * 2 / 5 * Rng.Between(90, 110) / 100;
    if (!Rng.Percent(5)) V[ofStockNo] = ArticleNo(Cat, Index);
    V[ofCategory] = Cat.Group.En;
    V[ofNomencla] = Product.Name.En;
    V[ofManufactu] = ToCp437(Rng.Pick(Makers));
    V[ofVender] = ToCp437(Rng.Pick(Suppliers));
    V[ofCost] = Money(Cost);
    V[ofMarkup] = Rng.Pick(Markups);
    V[ofWeight] = FormatNumber(static_cast<double>(Product.Grams + Rng.Between(0, 50)) / 1000.0, 3);
    V[ofQuantity] = std::to_string(Rng.Between(0, 400));
    V[ofUnit] = Rng.Percent(85) ? "EA" : "BOX";
    if (Rng.Percent(60)) V[ofGifName] = GifName(Cat, Index);
    V[ofUpdated] = Date(Rng);
    return R;
}

// The two files of one table: the records, and the memo file when the layout has a memo
// field. Texts of the memo field go to the memo file; the record gets their first block.
class TShopWriter {
  public:
    TShopWriter(const std::string& Base, TGenTable Table)
        : MemoField_(MemoFieldOf(Table)), Version_(Table.Version),
          Dbf_(Base + ".DBF", std::move(Table)) {
        if (MemoField_ != NoMemo) Dbt_.emplace(Base + ".DBT", DbtLayoutOf(Version_));
    }

    void Add(const TShopRecord& Record) {
        if (!Dbt_) {
            Dbf_.Add(Record.Values, Record.Deleted);
            return;
        }
        Values_ = Record.Values;
        if (Values_.size() <= MemoField_) Values_.resize(MemoField_ + 1);
        const std::uint32_t Block = Dbt_->Add(Record.Memo);
        Values_[MemoField_] = Block == 0 ? std::string() : std::to_string(Block);
        Dbf_.Add(Values_, Record.Deleted);
    }

    bool Finish() {
        const bool MemoOk = !Dbt_ || Dbt_->Finish();
        return Dbf_.Finish() && MemoOk;
    }

  private:
    static constexpr std::size_t NoMemo = static_cast<std::size_t>(-1);

    static std::size_t MemoFieldOf(const TGenTable& Table) {
        const auto It = std::find_if(Table.Fields.begin(), Table.Fields.end(),
                                     [](const TGenField& F) { return F.Type == 'M'; });
        return It == Table.Fields.end() ? NoMemo
                                        : static_cast<std::size_t>(It - Table.Fields.begin());
    }

    std::size_t MemoField_;
    std::uint8_t Version_;
    TDbfWriter Dbf_;
    std::optional<TDbtWriter> Dbt_;
    TGenRecord Values_;
};

TShopTableWriter::TShopTableWriter(const std::string& Base, TGenTable Table)
    : Impl_(std::make_unique<TShopWriter>(Base, std::move(Table))) {}

TShopTableWriter::~TShopTableWriter() = default;

void TShopTableWriter::Add(const TShopRecord& Record) {
    Impl_->Add(Record);
}

bool TShopTableWriter::Finish() {
    return Impl_->Finish();
}

bool WriteMerkatoTable(const std::string& Base, const TMerkatoStyle& Style, std::uint32_t Records,
                       std::uint64_t Seed) {
    TShopTableWriter W(Base, MerkatoTable(Style.Version));
    for (std::uint32_t I = 0; I < Records; ++I)
        W.Add(MerkatoRecord(Style, Seed, I));
    return W.Finish();
}

bool WriteOrvaloTable(const std::string& Base, std::uint32_t Records, std::uint64_t Seed) {
    TShopTableWriter W(Base, OrvaloTable());
    for (std::uint32_t I = 0; I < Records; ++I)
        W.Add(OrvaloRecord(Seed, I));
    return W.Finish();
}

} // namespace merk::tablegen
