-- Main database of Pellavine Design Studio, schema version 1.1.19.
-- Every shipped and test database is made from this script; the program itself only migrates.
-- The columns that the start-up migration adds come last, in its order, so that a migrated database has
-- the same column order as a new one. Flags are -1/0; colours are int32 with red in the low byte, -1 none.
-- No foreign keys are declared: the program keeps the relations. Names that must be unique are compared
-- with COLLATE NOCASE by the code.

CREATE TABLE Styles (
  ID INTEGER PRIMARY KEY,
  Name TEXT
);

CREATE TABLE Themes (
  ID INTEGER PRIMARY KEY,
  Name TEXT
);

CREATE TABLE Images (
  ID INTEGER PRIMARY KEY,
  Name TEXT,
  SVG BLOB,
  Styles_ID INTEGER,
  Themes_ID INTEGER,
  Overlay INTEGER DEFAULT 0,
  Zoom REAL DEFAULT 100,
  OffsetX REAL DEFAULT 0,
  OffsetY REAL DEFAULT 0,
  Custom INTEGER DEFAULT 0,
  Synonyms TEXT
);
CREATE INDEX Images_StyleTheme ON Images (Styles_ID, Themes_ID);

CREATE TABLE Layer (
  ID INTEGER PRIMARY KEY,
  Name TEXT,
  Description TEXT,
  Thumbnail BLOB,
  Opacity INTEGER DEFAULT 100,
  UseOpacity INTEGER DEFAULT 0
);

CREATE TABLE LayerEntries (
  ID INTEGER PRIMARY KEY,
  Layer_ID INTEGER,
  OrdIndex INTEGER,
  Content TEXT
);
CREATE INDEX LayerEntries_Layer ON LayerEntries (Layer_ID, OrdIndex);

CREATE TABLE ColorFilter (
  ID INTEGER PRIMARY KEY,
  Name TEXT,
  Description TEXT,
  ColorFilter INTEGER,
  OldColors TEXT,
  NewColors TEXT,
  Gradient TEXT,
  R REAL,
  G REAL,
  B REAL,
  H REAL,
  S REAL,
  L REAL,
  Opacity INTEGER DEFAULT 100,
  UseGlobalOpacity INTEGER DEFAULT 0,
  Layers INTEGER DEFAULT 0
);

CREATE TABLE Templates (
  ID INTEGER PRIMARY KEY,
  TemplateTypes_ID INTEGER,
  Name TEXT,
  Description TEXT,
  Settings TEXT,
  Thumbnail BLOB
);

CREATE TABLE ColorThemes (
  ID INTEGER PRIMARY KEY,
  Name TEXT
);

CREATE TABLE ColorPalette (
  ID INTEGER PRIMARY KEY,
  ColorThemes_ID INTEGER,
  ColorType TEXT,
  Color INTEGER,
  Name TEXT
);
CREATE INDEX ColorPalette_Theme ON ColorPalette (ColorThemes_ID);

CREATE TABLE Config (
  Settings TEXT
);

CREATE TABLE User (
  Version TEXT
);

CREATE TABLE Language (
  ID INTEGER,
  Language TEXT
);

CREATE TABLE TmpImageBlobs (
  Content BLOB
);

-- Rows the program relies on that are not library content.
INSERT INTO Config (Settings) VALUES ('{}');
INSERT INTO User (Version) VALUES ('1.1.19');
INSERT INTO Language (ID, Language) VALUES (1, 'Deutsch');
INSERT INTO Language (ID, Language) VALUES (2, 'English');
