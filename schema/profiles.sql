-- Day profiles (作息方案) and their calendar, beside the three tables of plan.dll, which keep
-- their columns. Created when first needed; a plan.dll without them has every plan in the
-- regular profile (ID 1) and no profile days. Each statement ends with ";" at the end of a
-- line, and no ";" stands anywhere else: the program runs the statements one by one.
CREATE TABLE IF NOT EXISTS quelm_Profile (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  ProfileName TEXT NOT NULL
);
INSERT OR IGNORE INTO quelm_Profile (ID, ProfileName) VALUES (1, '常规作息');
-- A plan without a row here belongs to the regular profile.
CREATE TABLE IF NOT EXISTS quelm_PlanProfile (
  PlanID    INTEGER PRIMARY KEY,
  ProfileID INTEGER NOT NULL
);
-- The calendar: from BeginDate through EndDate (both "yyyy-MM-dd", both included) the enabled
-- row's profile is in force. Status is "已启用" or "已禁用", as for holidays.
CREATE TABLE IF NOT EXISTS quelm_ProfileDay (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  ProfileID INTEGER NOT NULL,
  DayName   TEXT,
  Status    TEXT,
  BeginDate TEXT,
  EndDate   TEXT
);
-- How a calendar row repeats, or that it marks make-up working days (调休上班); a row without a
-- rule here covers every day of its range. EveryWeeks 2..8: the row covers week CycleWeek of
-- each cycle of EveryWeeks weeks, counted from the week (Monday to Sunday) of CycleStart
-- ("yyyy-MM-dd"). AsWeekday 1..7 (Monday..Sunday): the row's days are working days run as that
-- weekday, and its own profile is not used.
CREATE TABLE IF NOT EXISTS quelm_ProfileDayRule (
  DayID      INTEGER PRIMARY KEY,
  EveryWeeks INTEGER NOT NULL DEFAULT 1,
  CycleWeek  INTEGER NOT NULL DEFAULT 1,
  CycleStart TEXT,
  AsWeekday  INTEGER NOT NULL DEFAULT 0
);
