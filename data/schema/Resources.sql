-- Resource database (Database/Resources.db) of Pellavine Design Studio: user-interface texts of every
-- language and the program's own images. Read only at run time; filled by the resource builder.

CREATE TABLE Texts (
  Language_ID INTEGER,
  Name TEXT,
  Text TEXT,
  Tooltip TEXT
);
CREATE INDEX Texts_Language ON Texts (Language_ID, Name);

CREATE TABLE Resources (
  ID INTEGER PRIMARY KEY,
  Name TEXT,
  SVG BLOB
);
CREATE INDEX Resources_Name ON Resources (Name);
