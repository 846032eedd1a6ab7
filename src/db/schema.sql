-- Tallyvane database layout. Amounts (CURRENCY) are integers in 1/10000 ISK;
-- date-times (DATETIME) are text 'yyyy-mm-dd hh:nn:ss'.

CREATE TABLE IF NOT EXISTS mvnav_tDBInfo (
  ID INTEGER NOT NULL PRIMARY KEY,
  DBVersion INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS mvnav_tValueLookup (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ValueGroup INTEGER NOT NULL DEFAULT 0,
  ValueNumber INTEGER NOT NULL DEFAULT 0,
  ValueText TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_ValueLookup_Group ON mvnav_tValueLookup (ValueGroup, ValueNumber);

CREATE TABLE IF NOT EXISTS tApplicationLog (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  LogDate DATETIME,
  LogEvent INTEGER,
  LogMsg TEXT
);

CREATE TABLE IF NOT EXISTS mvnav_tEVEAPIKeys (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  EVEUserID INTEGER,
  DefaultAccount INTEGER DEFAULT 0,
  AccountName TEXT DEFAULT '',
  vCodeChar TEXT DEFAULT '',
  keyIDChar INTEGER,
  vCodeCorp TEXT DEFAULT '',
  keyIDCorp INTEGER,
  AccountKind INTEGER DEFAULT 0,
  SignInNeeded INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_APIKeys_User ON mvnav_tEVEAPIKeys (EVEUserID);

CREATE TABLE IF NOT EXISTS mvnav_tEVEChar (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  EVEUserID INTEGER,
  EVECharID INTEGER,
  EVECharName TEXT DEFAULT '',
  DefaultChar INTEGER DEFAULT 0,
  EVECorpName TEXT DEFAULT '',
  EVECorpID INTEGER DEFAULT 0,
  SLAccounting INTEGER,
  SLBrokerRelations INTEGER,
  SLMarginTrading INTEGER,
  IsVirtual INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_EVEChar_User ON mvnav_tEVEChar (EVEUserID, EVECharID);

CREATE TABLE IF NOT EXISTS mvnav_tRealToVirtChar (
  IDCharVirtual INTEGER,
  IDCharReal INTEGER,
  IDEVEUserReal INTEGER
);
CREATE INDEX IF NOT EXISTS ix_RealToVirt_Virt ON mvnav_tRealToVirtChar (IDCharVirtual);

CREATE TABLE IF NOT EXISTS mvnav_tWalletTransactions (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TransactionDateTimeStr TEXT DEFAULT '',
  TransactionDateTime DATETIME,
  TransactionID INTEGER,
  Quantity INTEGER DEFAULT 0,
  TypeID INTEGER DEFAULT 0,
  groupID INTEGER DEFAULT 0,
  marketGroupID INTEGER DEFAULT 0,
  Price CURRENCY DEFAULT 0,
  ClientID INTEGER DEFAULT 0,
  ClientName TEXT DEFAULT '',
  CharacterID INTEGER DEFAULT 0,
  CharacterName TEXT DEFAULT '',
  StationID INTEGER DEFAULT 0,
  solarSystemID INTEGER DEFAULT 0,
  regionID INTEGER DEFAULT 0,
  TransactionType INTEGER DEFAULT 0,
  TransactionFor INTEGER DEFAULT 0,
  DateImported DATETIME,
  EVEUserID INTEGER DEFAULT 0,
  WalletID INTEGER DEFAULT 0,
  CharOrCorp INTEGER DEFAULT 0,
  corpID INTEGER DEFAULT -1,
  corpName TEXT DEFAULT '',
  HexID TEXT DEFAULT '',
  SalesTax CURRENCY DEFAULT 0,
  WTIgnore INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_WT_Key ON mvnav_tWalletTransactions (TransactionID, CharOrCorp, TransactionType);
CREATE INDEX IF NOT EXISTS ix_WT_Char ON mvnav_tWalletTransactions (CharacterID, CharOrCorp, TransactionDateTime);
CREATE INDEX IF NOT EXISTS ix_WT_User ON mvnav_tWalletTransactions (EVEUserID, CharOrCorp, TransactionDateTime);
CREATE INDEX IF NOT EXISTS ix_WT_Type ON mvnav_tWalletTransactions (TypeID, CharacterID, CharOrCorp);
CREATE INDEX IF NOT EXISTS ix_WT_Date ON mvnav_tWalletTransactions (TransactionDateTime);

CREATE TABLE IF NOT EXISTS mvnav_tWalletJournal (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  journalDateTimeStr TEXT DEFAULT '',
  journalDateTime DATETIME,
  refID INTEGER,
  refIDUnique TEXT DEFAULT '',
  refTypeID INTEGER DEFAULT 0,
  ownerName1 TEXT DEFAULT '',
  ownerID1 INTEGER DEFAULT 0,
  ownerName2 TEXT DEFAULT '',
  ownerID2 INTEGER DEFAULT 0,
  argName1 TEXT DEFAULT '',
  argID1 INTEGER DEFAULT 0,
  amount CURRENCY DEFAULT 0,
  balance CURRENCY DEFAULT 0,
  reason TEXT DEFAULT '',
  DateImported DATETIME DEFAULT '1899-12-30 00:00:00',
  EVEUserID INTEGER DEFAULT 0,
  CharOrCorp INTEGER DEFAULT 0,
  characterID INTEGER DEFAULT 0,
  characterName TEXT DEFAULT '',
  WalletID INTEGER DEFAULT 0,
  corpID INTEGER DEFAULT 0,
  corpName TEXT DEFAULT '',
  HexID TEXT DEFAULT '',
  "Ignore" INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_WJ_Unique ON mvnav_tWalletJournal (refIDUnique, CharOrCorp);
CREATE INDEX IF NOT EXISTS ix_WJ_Ref ON mvnav_tWalletJournal (refID);
CREATE INDEX IF NOT EXISTS ix_WJ_Char ON mvnav_tWalletJournal (characterID, CharOrCorp, journalDateTime);
CREATE INDEX IF NOT EXISTS ix_WJ_User ON mvnav_tWalletJournal (EVEUserID, CharOrCorp, journalDateTime);
CREATE INDEX IF NOT EXISTS ix_WJ_Date ON mvnav_tWalletJournal (journalDateTime);
CREATE INDEX IF NOT EXISTS ix_WJ_Type ON mvnav_tWalletJournal (refTypeID, characterID, CharOrCorp, journalDateTime);

CREATE TABLE IF NOT EXISTS mvnav_tRefType (
  refTypeName TEXT DEFAULT '',
  refTypeID INTEGER PRIMARY KEY
);

CREATE TABLE IF NOT EXISTS mvnav_tCorpMemberList (
  characterID INTEGER,
  characterName TEXT DEFAULT '',
  corpID INTEGER DEFAULT 0,
  corpName TEXT DEFAULT '',
  EVEUserID INTEGER DEFAULT 0,
  EVECharacterID INTEGER DEFAULT 0,
  roles INTEGER DEFAULT 0,
  grantableRoles INTEGER DEFAULT 0,
  DateImported DATETIME
);
CREATE INDEX IF NOT EXISTS ix_Members_Char ON mvnav_tCorpMemberList (characterID);
CREATE INDEX IF NOT EXISTS ix_Members_Fetcher ON mvnav_tCorpMemberList (EVECharacterID);

CREATE TABLE IF NOT EXISTS mvnav_tMarketOrders (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  orderID INTEGER,
  orderIDUnique TEXT DEFAULT '',
  stationID INTEGER DEFAULT 0,
  solarSystemID INTEGER DEFAULT 0,
  regionID INTEGER DEFAULT 0,
  characterID INTEGER DEFAULT 0,
  characterName TEXT DEFAULT '',
  volEntered INTEGER DEFAULT 0,
  volRemaining INTEGER DEFAULT 0,
  minVolume INTEGER DEFAULT 0,
  orderState INTEGER DEFAULT 0,
  typeID INTEGER DEFAULT 0,
  range INTEGER DEFAULT 0,
  groupID INTEGER DEFAULT 0,
  marketGroupID INTEGER DEFAULT 0,
  WalletID INTEGER DEFAULT 0,
  duration INTEGER DEFAULT 0,
  escrow CURRENCY DEFAULT 0,
  price CURRENCY DEFAULT 0,
  bid INTEGER DEFAULT 0,
  issuedStr TEXT DEFAULT '',
  issuedDateTime DATETIME,
  DateValidThru DATETIME,
  EVEUserID INTEGER DEFAULT 0,
  CharOrCorp INTEGER DEFAULT 0,
  HexID TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_MO_Order ON mvnav_tMarketOrders (orderID, CharOrCorp);
CREATE INDEX IF NOT EXISTS ix_MO_Unique ON mvnav_tMarketOrders (orderIDUnique);
CREATE INDEX IF NOT EXISTS ix_MO_Char ON mvnav_tMarketOrders (characterID, CharOrCorp);
CREATE INDEX IF NOT EXISTS ix_MO_User ON mvnav_tMarketOrders (EVEUserID, CharOrCorp);
CREATE INDEX IF NOT EXISTS ix_MO_Valid ON mvnav_tMarketOrders (DateValidThru);

CREATE TABLE IF NOT EXISTS mvnav_tMarketAlert (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  IDOrder INTEGER DEFAULT 0,
  EVECharacterID INTEGER DEFAULT 0,
  EVECharacterName TEXT DEFAULT '',
  EVECorpID INTEGER DEFAULT 0,
  EVECorpName TEXT DEFAULT '',
  EVEUserID INTEGER DEFAULT 0,
  CharOrCorp INTEGER DEFAULT 0,
  HexID TEXT DEFAULT '',
  IsACK INTEGER DEFAULT 0,
  orderID NUMERIC(18,0) DEFAULT -1
);
CREATE INDEX IF NOT EXISTS ix_MA_Order ON mvnav_tMarketAlert (orderID);
CREATE INDEX IF NOT EXISTS ix_MA_IDOrder ON mvnav_tMarketAlert (IDOrder);

CREATE TABLE IF NOT EXISTS mvnav_tAssets (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  itemID INTEGER,
  itemIDParent INTEGER DEFAULT -1,
  locationID INTEGER DEFAULT 0,
  stationID INTEGER DEFAULT 0,
  solarSystemID INTEGER DEFAULT 0,
  regionID INTEGER DEFAULT 0,
  typeID INTEGER DEFAULT 0,
  groupID INTEGER DEFAULT 0,
  quantity INTEGER DEFAULT 0,
  rawQuantity INTEGER DEFAULT 0,
  flag INTEGER DEFAULT 0,
  singleton INTEGER DEFAULT 0,
  characterID INTEGER DEFAULT 0,
  characterName TEXT DEFAULT '',
  EVEUserID INTEGER DEFAULT 0,
  corpID INTEGER DEFAULT 0,
  corpName TEXT DEFAULT '',
  CharOrCorp INTEGER DEFAULT 0,
  HexID TEXT DEFAULT '',
  InEVEMarket INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_Assets_Item ON mvnav_tAssets (itemID);
CREATE INDEX IF NOT EXISTS ix_Assets_Parent ON mvnav_tAssets (itemIDParent);
CREATE INDEX IF NOT EXISTS ix_Assets_Char ON mvnav_tAssets (characterID, CharOrCorp);
CREATE INDEX IF NOT EXISTS ix_Assets_User ON mvnav_tAssets (EVEUserID, CharOrCorp);

CREATE TABLE IF NOT EXISTS mvnav_tItemValue (
  typeID INTEGER,
  ItemValue CURRENCY DEFAULT 0,
  ValueSource INTEGER DEFAULT 0,
  ValueType INTEGER DEFAULT 0,
  ValueDateTime DATETIME,
  UserSet INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_ItemValue_Key ON mvnav_tItemValue (typeID, ValueType, ValueSource);

CREATE TABLE IF NOT EXISTS mvnav_tXMLCache (
  URL TEXT DEFAULT '',
  XMLFile TEXT DEFAULT '',
  DateCachedUntil DATETIME,
  XMLQueryType INTEGER DEFAULT 0,
  ImportFile INTEGER DEFAULT 0,
  URLHash TEXT(32) DEFAULT '',
  CRC INTEGER DEFAULT 0
);
-- The page text (XMLFile) is large; these two indexes answer every lookup that does not need
-- it (the hash count, the expiry scans of the clean-up, the cached-files list) without reading it.
CREATE INDEX IF NOT EXISTS ix_XMLCache_HashCRC ON mvnav_tXMLCache (URLHash, CRC);
CREATE INDEX IF NOT EXISTS ix_XMLCache_Until ON mvnav_tXMLCache (DateCachedUntil, XMLQueryType, URLHash);

CREATE TABLE IF NOT EXISTS mvnav_tQorExport (
  IDExportTable INTEGER,
  EVEUserID INTEGER,
  EVECharName TEXT DEFAULT '',
  EVECharID INTEGER,
  EVECorpName TEXT DEFAULT '',
  EVECorpID INTEGER,
  CharOrCorp INTEGER,
  IDExportType INTEGER,
  RecordCount INTEGER
);

-- Static game data.
CREATE TABLE IF NOT EXISTS invTypes (
  typeID INTEGER PRIMARY KEY,
  typeName TEXT DEFAULT '',
  description TEXT DEFAULT '',
  groupID INTEGER DEFAULT 0,
  marketGroupID INTEGER
);
CREATE INDEX IF NOT EXISTS ix_invTypes_Name ON invTypes (typeName);
CREATE INDEX IF NOT EXISTS ix_invTypes_Group ON invTypes (groupID);

CREATE TABLE IF NOT EXISTS invGroups (
  groupID INTEGER PRIMARY KEY,
  groupName TEXT DEFAULT ''
);

CREATE TABLE IF NOT EXISTS staStations (
  stationID INTEGER PRIMARY KEY,
  stationName TEXT DEFAULT '',
  regionID INTEGER DEFAULT 0,
  solarSystemID INTEGER DEFAULT 0,
  stationTypeID INTEGER DEFAULT 0,
  corporationID INTEGER DEFAULT 0,
  security REAL DEFAULT 0,
  dockingCostPerVolume REAL DEFAULT 0,
  maxShipVolumeDockable REAL DEFAULT 0,
  officeRentalCost INTEGER DEFAULT 0,
  reprocessingEfficiency REAL DEFAULT 0,
  reprocessingStationsTake REAL DEFAULT 0,
  reprocessingHangarFlag INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_staStations_Name ON staStations (stationName);

CREATE TABLE IF NOT EXISTS mapSolarSystems (
  solarSystemID INTEGER PRIMARY KEY,
  regionID INTEGER DEFAULT 0,
  solarSystemName TEXT DEFAULT ''
);

CREATE TABLE IF NOT EXISTS mapRegions (
  regionID INTEGER PRIMARY KEY,
  regionName TEXT DEFAULT '',
  factionID INTEGER
);

CREATE TABLE IF NOT EXISTS invFlags (
  flagID INTEGER PRIMARY KEY,
  flagName TEXT DEFAULT '',
  flagText TEXT DEFAULT ''
);

CREATE TABLE IF NOT EXISTS mapDenormalize (
  itemID INTEGER PRIMARY KEY,
  solarSystemID INTEGER,
  regionID INTEGER
);

-- The text of one code in one group; the stored query of the old engine, as a view.
CREATE VIEW IF NOT EXISTS spTextFromValue AS
  SELECT ValueGroup AS prmIDCategory, ValueNumber AS prmIDValue, ValueText FROM mvnav_tValueLookup;
