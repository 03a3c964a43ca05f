#include "features/feature_catalogue.h"

namespace tavrin {
namespace {

// Titles of lists 2 to 9 and every item start here.
constexpr int kItemColumn = 11;
// A title not at the item column (lists 10 to 16) is placed on this row by moving the cursor.
constexpr int kLateTitleRow = 2;

constexpr OtherCalendarsTable kOtherCalendars{
    "Other Calendars in Use:",
    "CALENDAR         WHERE USED      YEAR IN 2000",
    {
        "HEBREW           ISRAEL            5761",
        "ISLAMIC          MIDEAST           1421",
        "SOOR SAN         MIDEAST           1401",
        "ZOROASTRIAN      BOMBAY            2390",
        "SAKA             INDIA             1922",
        "COPTIC           EGYPT             1718",
        "BUDDHIST         S.E. ASIA         1362",
        "JAPANESE         JAPAN             2660",
        "CHINESE          CHINA             4698",
    },
};

// Lists 2 to 16, in their order.
constexpr std::array<TopTenList, kFeatureCount - 1> kTopTenLists{{
    {"TOP TEN TUNES OF THE MILLENNIUM",
     11,
     {
         "GREENSLEEVES",
         "AMAZING GRACE",
         "SILENT NIGHT",
         "AULD LANG SYNE",
         "THE BLUE DANUBE",
         "HAPPY BIRTHDAY TO YOU",
         "STARDUST",
         "OVER THE RAINBOW",
         "WHITE CHRISTMAS",
         "YESTERDAY",
     }},
    {"TOP TEN BEST BOOKS OF THE MILLENNIUM",
     11,
     {
         "THE SONG OF ROLAND (FICTION)",
         "THE DIVINE COMEDY (FICTION), Dante Alighieri",
         "SIR GAWAIN AND THE GREEN KNIGHT (FICTION)",
         "THE CANTERBURY TALES (FICTION), Geoffrey Chaucer",
         "THE PRINCE (NON-FICTION), Niccolo Machiavelli",
         "DON QUIXOTE (FICTION), Miguel de Cervantes",
         "PRINCIPIA MATHEMATICA (NON-FICTION), Isaac Newton",
         "THE WEALTH OF NATIONS (NON-FICTION), Adam Smith",
         "PRIDE AND PREJUDICE (FICTION), Jane Austen",
         "ON THE ORIGIN OF SPECIES (NON-FICTION), Charles Darwin",
     }},
    {"TOP TEN BIGGEST NEWS STORIES OF THE MILLENNIUM",
     11,
     {
         "IN 1066 THE NORMANS CONQUERED ENGLAND.",
         "IN 1215 KING JOHN SEALED THE MAGNA CARTA.",
         "IN 1347 THE BLACK DEATH REACHED EUROPE.",
         "IN 1453 CONSTANTINOPLE FELL TO THE OTTOMAN TURKS.",
         "IN 1492 COLUMBUS REACHED THE AMERICAS.",
         "IN 1517 MARTIN LUTHER PUBLISHED HIS NINETY-FIVE THESES.",
         "IN 1776 THE AMERICAN COLONIES DECLARED THEIR INDEPENDENCE.",
         "IN 1789 THE FRENCH REVOLUTION BEGAN.",
         "IN 1945 THE SECOND WORLD WAR ENDED.",
         "IN 1969 MEN FIRST WALKED ON THE MOON.",
     }},
    {"VESKARD'S TOP TEN FILMS OF THE MILLENNIUM",
     11,
     {
         "CASABLANCA",
         "CITIZEN KANE",
         "DR. STRANGELOVE",
         "GONE WITH THE WIND",
         "LAWRENCE OF ARABIA",
         "SCHINDLER'S LIST",
         "THE GODFATHER",
         "THE WIZARD OF OZ",
         "VERTIGO",
         "2001: A SPACE ODYSSEY",
     }},
    {"TEN BEST PEOPLE OF THE MILLENNIUM",
     11,
     {
         "JOHANNES GUTENBERG",
         "LEONARDO DA VINCI",
         "WILLIAM SHAKESPEARE",
         "GALILEO GALILEI",
         "ISAAC NEWTON",
         "THE FOUNDERS OF THE UNITED STATES",
         "ABRAHAM LINCOLN",
         "MARIE CURIE",
         "MAHATMA GANDHI",
         "MARTIN LUTHER KING JR.",
     }},
    {"TEN WORST EPIDEMICS OF THE MILLENNIUM",
     11,
     {
         "BUBONIC PLAGUE, EUROPE, 1347-1351",
         "SWEATING SICKNESS, ENGLAND, 1485-1551",
         "SMALLPOX, MEXICO, 1520",
         "BUBONIC PLAGUE, LONDON, 1665",
         "YELLOW FEVER, PHILADELPHIA, 1793",
         "CHOLERA, 1817-1824",
         "INFLUENZA, 1918-1919",
         "TYPHUS, RUSSIA, 1918-1922",
         "POLIO, UNITED STATES, 1952",
         "AIDS, 1981-2000",
     }},
    {"TEN BEST PLAYS OF THE MILLENIUM",
     11,
     {
         "HAMLET (SHAKESPEARE)",
         "DOCTOR FAUSTUS (MARLOWE)",
         "TARTUFFE (MOLIERE)",
         "FAUST (GOETHE)",
         "A DOLL'S HOUSE (IBSEN)",
         "THE IMPORTANCE OF BEING EARNEST (WILDE)",
         "THE CHERRY ORCHARD (CHEKHOV)",
         "YOU CAN'T TAKE IT WITH YOU (KAUFMAN AND HART)",
         "DEATH OF A SALESMAN (MILLER)",
         "WAITING FOR GODOT (BECKETT)",
     }},
    {"TEN THINGS THEY DID NOT HAVE IN 1000 A.D.",
     11,
     {
         "EYEGLASSES",
         "TIN CANS",
         "SAFETY MATCHES",
         "ZIPPERS",
         "ELECTRIC LIGHTS",
         "TELEPHONES",
         "AUTOMOBILES",
         "REFRIGERATORS",
         "TELEVISION",
         "PENICILLIN",
     }},
    {"TEN GREATEST WORKS OF ART OF THE MILLENNIUM",
     15,
     {
         "CHARTRES CATHEDRAL",
         "GIOTTO'S FRESCOES IN THE SCROVEGNI CHAPEL",
         "LEONARDO'S MONA LISA",
         "MICHELANGELO'S DAVID",
         "MICHELANGELO'S SISTINE CHAPEL CEILING",
         "THE TAJ MAHAL",
         "REMBRANDT'S NIGHT WATCH",
         "VELAZQUEZ'S LAS MENINAS",
         "VAN GOGH'S STARRY NIGHT",
         "PICASSO'S GUERNICA",
     }},
    {"TEN WORST NATURAL DISASTERS OF THE MILLENNIUM",
     15,
     {
         "CHINA, 1556, EARTHQUAKE",
         "PORTUGAL, 1755, EARTHQUAKE AND TIDAL WAVE",
         "INDONESIA, 1815, VOLCANIC ERUPTION",
         "IRELAND, 1845, POTATO BLIGHT AND FAMINE",
         "CHINA, 1887, YELLOW RIVER FLOOD",
         "ITALY, 1908, EARTHQUAKE",
         "JAPAN, 1923, EARTHQUAKE AND FIRE",
         "CHINA, 1931, FLOODS",
         "EAST PAKISTAN, 1970, CYCLONE",
         "CHINA, 1976, EARTHQUAKE",
     }},
    {"TEN THINGS SCIENCE FICTION WRITERS PREDICTED WE'D HAVE BY 2000",
     15,
     {
         "FLYING CARS",
         "JET PACKS FOR GETTING TO WORK",
         "MEALS IN A PILL",
         "ROBOT SERVANTS IN EVERY HOME",
         "CITIES ON THE MOON",
         "HOLIDAYS ON MARS",
         "CITIES UNDER THE SEA",
         "CONTROL OVER THE WEATHER",
         "MOVING SIDEWALKS INSTEAD OF STREETS",
         "A WORK WEEK OF A FEW HOURS",
     }},
    {"TEN MOST CORRUPT PUBLIC OFFICIALS OF THE MILLENNIUM",
     15,
     {
         "POPE ALEXANDER VI, ROME, 1492-1503",
         "FRANCIS BACON, LORD CHANCELLOR OF ENGLAND, 1618-1621",
         "THE EARL OF MACCLESFIELD, LORD CHANCELLOR, 1718-1725",
         "WILLIAM M. TWEED, NEW YORK CITY, 1858-1871",
         "THE U.S. CONGRESS OF THE CREDIT MOBILIER SCANDAL, 1872",
         "ALBERT B. FALL, U.S. SECRETARY OF THE INTERIOR, 1921-1923",
         "FERDINAND MARCOS, PHILIPPINES, 1965-1986",
         "MOBUTU SESE SEKO, ZAIRE, 1965-1997",
         "JEAN-CLAUDE DUVALIER, HAITI, 1971-1986",
         "SPIRO AGNEW, U.S. VICE PRESIDENT, 1969-1973",
     }},
    {"TEN WORST IDEAS OF THE MILLENNIUM",
     15,
     {
         "THE INQUISITION",
         "WITCH HUNTS",
         "THE ATLANTIC SLAVE TRADE",
         "THE DIVINE RIGHT OF KINGS",
         "BLOODLETTING AS A CURE",
         "PROHIBITION",
         "LEADED GASOLINE",
         "ASBESTOS INSULATION",
         "THALIDOMIDE",
         "NEW COKE",
     }},
    {"TEN GREATEST TRIALS OF THE MILLENNIUM",
     15,
     {
         "JOAN OF ARC, 1431",
         "SIR THOMAS MORE, 1535",
         "GALILEO GALILEI, 1633",
         "KING CHARLES I OF ENGLAND, 1649",
         "THE SALEM WITCHES, 1692",
         "ALFRED DREYFUS, 1894",
         "SACCO AND VANZETTI, 1921",
         "THE SCOPES MONKEY TRIAL, 1925",
         "THE NUREMBERG TRIALS, 1945-1946",
         "ADOLF EICHMANN, 1961",
     }},
    {"TEN BEST INVENTIONS OF THE MILLENNIUM",
     15,
     {
         "EYEGLASSES, ITALY, 1286",
         "PRINTING PRESS, JOHANNES GUTENBERG, 1440",
         "TELESCOPE, HANS LIPPERSHEY, 1608",
         "STEAM ENGINE, THOMAS NEWCOMEN, 1712",
         "SMALLPOX VACCINE, EDWARD JENNER, 1796",
         "TELEPHONE, ALEXANDER GRAHAM BELL, 1876",
         "LIGHT BULB, THOMAS EDISON, 1879",
         "AIRPLANE, THE WRIGHT BROTHERS, 1903",
         "PENICILLIN, DISCOVERED BY ALEXANDER FLEMING, 1928",
         "TRANSISTOR, BELL LABORATORIES, 1947",
     }},
}};

// Tabs to the item column of the current row, writes the text and ends the line.
void writeAtItemColumn(ConsoleScreen& screen, std::string_view text) {
  screen.tabTo(kItemColumn);
  screen.writeText(text, ConsoleScreen::Ending::kLineEnd);
}

void showOtherCalendars(ConsoleScreen& screen) {
  const OtherCalendarsTable& table = otherCalendarsTable();
  writeAtItemColumn(screen, table.title);
  screen.endLine();
  screen.endLine();
  writeAtItemColumn(screen, table.header);
  screen.endLine();
  for (std::string_view row : table.rows) writeAtItemColumn(screen, row);
}

void showTopTen(ConsoleScreen& screen, const TopTenList& list) {
  if (list.titleColumn != kItemColumn) {
    // Row 1 and the columns before the title on row 2 are left as the clearing made them.
    screen.moveCursor(kLateTitleRow, list.titleColumn);
    screen.writeText(list.title, ConsoleScreen::Ending::kLineEnd);
  } else {
    screen.endLine();
    writeAtItemColumn(screen, list.title);
  }
  screen.endLine();
  for (std::string_view item : list.items) writeAtItemColumn(screen, item);
}

}  // namespace

const OtherCalendarsTable& otherCalendarsTable() { return kOtherCalendars; }

const TopTenList* topTenList(int featureIndex) {
  if (featureIndex < 2 || featureIndex > kFeatureCount) return nullptr;
  return &kTopTenLists[static_cast<std::size_t>(featureIndex - 2)];
}

void showFeature(ConsoleScreen& screen, int featureIndex) {
  if (featureIndex == 1) {
    showOtherCalendars(screen);
  } else if (const TopTenList* list = topTenList(featureIndex)) {
    showTopTen(screen, *list);
  }
}

}  // namespace tavrin
