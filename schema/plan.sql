-- The three tables of plan.dll. Every value is text except the keys.
CREATE TABLE IF NOT EXISTS tb_Plan (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  PlanType       TEXT,
  Status         TEXT,
  PlanName       TEXT,
  PlayDate       TEXT,
  BeginTime      TEXT,
  EndTime        TEXT,
  MusicUrl       TEXT,
  LimitBeginDate TEXT,
  LimitEndDate   TEXT
);
CREATE TABLE IF NOT EXISTS tb_Holiday (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  HolidayName TEXT,
  Status      TEXT,
  BeginDate   TEXT,
  EndDate     TEXT
);
CREATE TABLE IF NOT EXISTS tb_Log (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  CreateTime     TEXT,
  PlanType       TEXT,
  Status         TEXT,
  PlanName       TEXT,
  PlayDate       TEXT,
  BeginTime      TEXT,
  EndTime        TEXT,
  MusicUrl       TEXT,
  LimitBeginDate TEXT,
  LimitEndDate   TEXT
);
