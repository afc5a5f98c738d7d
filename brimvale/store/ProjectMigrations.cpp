#include "brimvale/store/ProjectMigrations.h"

namespace tamblet::brimvale
{
// Each step adds its columns at the end of their table with the type, constraint and default they
// keep for good; the tables are STRICT, the lists WITHOUT ROWID.
const MigrationScripts projectMigrations {
    // 0 -> 1: the project, the masters with their results, and the measurements.
    R"sql(
CREATE TABLE project (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    source TEXT NOT NULL,
    active_master INTEGER NOT NULL DEFAULT 0,
    cue_seconds REAL NOT NULL DEFAULT 0,
    view_from REAL NOT NULL DEFAULT 0,
    view_to REAL NOT NULL DEFAULT 1
) STRICT;
CREATE TABLE masters (
    number INTEGER PRIMARY KEY,
    target_key TEXT NOT NULL,
    target_name TEXT NOT NULL,
    file_name TEXT NOT NULL UNIQUE,
    hidden INTEGER NOT NULL DEFAULT 0 CHECK (hidden IN (0, 1)),
    collapsed INTEGER NOT NULL DEFAULT 0 CHECK (collapsed IN (0, 1)),
    wave INTEGER NOT NULL DEFAULT 1 CHECK (wave IN (0, 1)),
    has_facts INTEGER NOT NULL DEFAULT 0 CHECK (has_facts IN (0, 1)),
    target_lufs REAL,
    ceiling_dbtp REAL,
    sample_rate REAL,
    bit_depth INTEGER,
    integrated_lufs REAL,
    true_peak_dbtp REAL,
    lra_lu REAL,
    plr_db REAL,
    gain_applied_db REAL,
    devices_used INTEGER,
    devices_offered INTEGER,
    settled INTEGER NOT NULL DEFAULT 0 CHECK (settled IN (0, 1)),
    damage_grade TEXT
) STRICT;
CREATE TABLE readings (
    master INTEGER NOT NULL REFERENCES masters (number) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('panel', 'damage')),
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    value TEXT NOT NULL,
    help TEXT NOT NULL,
    PRIMARY KEY (master, kind, position)
) STRICT, WITHOUT ROWID;
CREATE TABLE log_lines (
    master INTEGER NOT NULL REFERENCES masters (number) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    seconds REAL NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (master, position)
) STRICT, WITHOUT ROWID;
CREATE TABLE gain_traces (
    master INTEGER NOT NULL REFERENCES masters (number) ON DELETE CASCADE,
    device TEXT NOT NULL CHECK (device IN ('glue', 'saturation', 'limiter', 'cutPeaks')),
    seconds_per_point REAL NOT NULL,
    PRIMARY KEY (master, device)
) STRICT, WITHOUT ROWID;
CREATE TABLE gain_points (
    master INTEGER NOT NULL,
    device TEXT NOT NULL,
    position INTEGER NOT NULL,
    reduction_db REAL NOT NULL,
    PRIMARY KEY (master, device, position),
    FOREIGN KEY (master, device) REFERENCES gain_traces (master, device) ON DELETE CASCADE
) STRICT, WITHOUT ROWID;
CREATE TABLE measures (
    master INTEGER PRIMARY KEY REFERENCES masters (number) ON DELETE CASCADE,
    file_size INTEGER NOT NULL,
    file_modified INTEGER NOT NULL,
    sample_rate REAL NOT NULL,
    channels INTEGER NOT NULL,
    seconds REAL NOT NULL,
    integrated_lufs REAL,
    true_peak_dbtp REAL,
    loudness_range_lu REAL,
    short_term_max_lufs REAL,
    momentary_max_lufs REAL,
    plr_db REAL,
    wave_column_seconds REAL NOT NULL,
    damaged INTEGER NOT NULL CHECK (damaged IN (0, 1)),
    clip_runs INTEGER NOT NULL
) STRICT;
CREATE TABLE measure_columns (
    master INTEGER NOT NULL REFERENCES measures (master) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    peak REAL NOT NULL,
    envelope REAL NOT NULL,
    rms REAL NOT NULL,
    low REAL NOT NULL,
    middle REAL NOT NULL,
    high REAL NOT NULL,
    PRIMARY KEY (master, position)
) STRICT, WITHOUT ROWID;
CREATE TABLE measure_curves (
    master INTEGER NOT NULL REFERENCES measures (master) ON DELETE CASCADE,
    curve TEXT NOT NULL CHECK (curve IN ('shortTerm', 'momentary')),
    position INTEGER NOT NULL,
    lufs REAL NOT NULL,
    PRIMARY KEY (master, curve, position)
) STRICT, WITHOUT ROWID;
)sql",
    // 1 -> 2: the wished targets.
    R"sql(
ALTER TABLE project ADD COLUMN wishes_kept INTEGER NOT NULL DEFAULT 0 CHECK (wishes_kept IN (0, 1));
CREATE TABLE wishes (
    position INTEGER PRIMARY KEY,
    target_key TEXT NOT NULL UNIQUE
) STRICT;
)sql",
    // 2 -> 3: the source's measurement (master 0) has no masters row, so measures loses its
    // foreign key; its rows, columns and curves stay.
    R"sql(
CREATE TABLE measures_new (
    master INTEGER PRIMARY KEY,
    file_size INTEGER NOT NULL,
    file_modified INTEGER NOT NULL,
    sample_rate REAL NOT NULL,
    channels INTEGER NOT NULL,
    seconds REAL NOT NULL,
    integrated_lufs REAL,
    true_peak_dbtp REAL,
    loudness_range_lu REAL,
    short_term_max_lufs REAL,
    momentary_max_lufs REAL,
    plr_db REAL,
    wave_column_seconds REAL NOT NULL,
    damaged INTEGER NOT NULL CHECK (damaged IN (0, 1)),
    clip_runs INTEGER NOT NULL
) STRICT;
INSERT INTO measures_new SELECT * FROM measures;
DROP TABLE measures;
ALTER TABLE measures_new RENAME TO measures;
)sql",
    // 3 -> 4: when the project was made and last opened.
    R"sql(
ALTER TABLE project ADD COLUMN created_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE project ADD COLUMN opened_ms INTEGER NOT NULL DEFAULT 0;
)sql",
    // 4 -> 5: the damage grade as its number on the impairment scale instead of its words.
    R"sql(
ALTER TABLE masters ADD COLUMN damage INTEGER CHECK (damage BETWEEN 1 AND 5);
UPDATE masters SET damage = CASE damage_grade
    WHEN 'very annoying' THEN 1
    WHEN 'annoying' THEN 2
    WHEN 'slightly annoying' THEN 3
    WHEN 'perceptible but not annoying' THEN 4
    WHEN 'imperceptible' THEN 5
    ELSE NULL END;
ALTER TABLE masters DROP COLUMN damage_grade;
)sql",
    // 5 -> 6: blocks no longer collapse.
    R"sql(
ALTER TABLE masters DROP COLUMN collapsed;
)sql",
    // 6 -> 7: how hard each device worked.
    R"sql(
CREATE TABLE master_device_takes (
    master INTEGER NOT NULL REFERENCES masters (number) ON DELETE CASCADE,
    device TEXT NOT NULL CHECK (device IN ('glue', 'saturation', 'limiter', 'cutPeaks')),
    p95_db REAL NOT NULL CHECK (p95_db >= 0),
    PRIMARY KEY (master, device)
) STRICT, WITHOUT ROWID;
)sql",
    // 7 -> 8: the device figures were measured another way; the old ones go. The regrown peaks.
    R"sql(
DELETE FROM master_device_takes;
ALTER TABLE master_device_takes RENAME COLUMN p95_db TO db;
ALTER TABLE masters ADD COLUMN regrown_peaks_db REAL CHECK (regrown_peaks_db >= 0);
)sql",
    // 8 -> 9: the desk's view of the project, and the traces switched off.
    R"sql(
ALTER TABLE project ADD COLUMN original_hidden INTEGER NOT NULL DEFAULT 0 CHECK (original_hidden IN (0, 1));
ALTER TABLE project ADD COLUMN original_wave INTEGER NOT NULL DEFAULT 1 CHECK (original_wave IN (0, 1));
ALTER TABLE project ADD COLUMN match_loudness INTEGER NOT NULL DEFAULT 1 CHECK (match_loudness IN (0, 1));
ALTER TABLE project ADD COLUMN gr_place TEXT NOT NULL DEFAULT 'off' CHECK (gr_place IN ('off', 'inBlocks', 'lane'));
ALTER TABLE project ADD COLUMN delta_place TEXT NOT NULL DEFAULT 'off' CHECK (delta_place IN ('off', 'inBlocks', 'lane'));
ALTER TABLE project ADD COLUMN lanes_on_original TEXT NOT NULL DEFAULT 'empty' CHECK (lanes_on_original IN ('empty', 'lastMaster'));
ALTER TABLE project ADD COLUMN chosen_master INTEGER NOT NULL DEFAULT 0 CHECK (chosen_master >= 0);
ALTER TABLE project ADD COLUMN gr_scale_db INTEGER NOT NULL DEFAULT 0 CHECK (gr_scale_db >= 0);
ALTER TABLE project ADD COLUMN least_height INTEGER NOT NULL DEFAULT 66 CHECK (least_height BETWEEN 60 AND 600);
ALTER TABLE project ADD COLUMN fixed_height INTEGER NOT NULL DEFAULT 0 CHECK (fixed_height IN (0, 1));
ALTER TABLE project ADD COLUMN drawer_open INTEGER NOT NULL DEFAULT 1 CHECK (drawer_open IN (0, 1));
ALTER TABLE project ADD COLUMN on_switch TEXT NOT NULL DEFAULT 'follow' CHECK (on_switch IN ('follow', 'cue'));
ALTER TABLE project ADD COLUMN pre_roll_seconds INTEGER NOT NULL DEFAULT 0 CHECK (pre_roll_seconds BETWEEN 0 AND 15);
CREATE TABLE hidden_traces (
    trace TEXT PRIMARY KEY CHECK (trace IN ('shortTerm', 'momentary', 'glue', 'saturation', 'limiter', 'cutPeaks'))
) STRICT, WITHOUT ROWID;
)sql",
    // 9 -> 10: the notes.
    R"sql(
CREATE TABLE notes (
    id INTEGER PRIMARY KEY,
    track TEXT NOT NULL CHECK (track IN ('project', 'original', 'master')),
    master INTEGER REFERENCES masters (number) ON DELETE CASCADE,
    body TEXT NOT NULL CHECK (length (body) > 0),
    created_ms INTEGER NOT NULL,
    edited_ms INTEGER,
    CHECK ((track = 'master') = (master IS NOT NULL))
) STRICT;
CREATE INDEX notes_of_master ON notes (master);
)sql",
    // 10 -> 11: a note's unsent draft, one per owner.
    R"sql(
CREATE TABLE note_drafts (
    track TEXT NOT NULL CHECK (track IN ('project', 'original', 'master')),
    master INTEGER REFERENCES masters (number) ON DELETE CASCADE,
    note INTEGER REFERENCES notes (id) ON DELETE CASCADE,
    body TEXT NOT NULL CHECK (length (trim (body, ' ' || char (9, 10, 13))) > 0),
    CHECK ((track = 'master') = (master IS NOT NULL))
) STRICT;
CREATE UNIQUE INDEX note_drafts_of_owner ON note_drafts (track, coalesce (master, 0));
CREATE INDEX note_drafts_of_master ON note_drafts (master);
CREATE INDEX note_drafts_of_note ON note_drafts (note);
)sql",
    // 11 -> 12: the damage grading's figures.
    R"sql(
ALTER TABLE masters ADD COLUMN damage_odg REAL;
ALTER TABLE masters ADD COLUMN damage_audible_share REAL CHECK (damage_audible_share BETWEEN 0 AND 1);
)sql",
    // 12 -> 13: the consent to master a clipped source.
    R"sql(
ALTER TABLE project ADD COLUMN clipped_consent INTEGER NOT NULL DEFAULT 0 CHECK (clipped_consent IN (0, 1));
)sql",
    // 13 -> 14: the warm character.
    R"sql(
ALTER TABLE project ADD COLUMN warm INTEGER NOT NULL DEFAULT 0 CHECK (warm IN (0, 1));
ALTER TABLE masters ADD COLUMN warm INTEGER NOT NULL DEFAULT 0 CHECK (warm IN (0, 1));
)sql",
    // 14 -> 15: the own target.
    R"sql(
ALTER TABLE project ADD COLUMN own_lufs REAL CHECK (own_lufs BETWEEN -40 AND 0);
ALTER TABLE project ADD COLUMN own_dbtp REAL CHECK (own_dbtp BETWEEN -20 AND 0);
ALTER TABLE masters ADD COLUMN own_lufs REAL CHECK (own_lufs BETWEEN -40 AND 0);
ALTER TABLE masters ADD COLUMN own_dbtp REAL CHECK (own_dbtp BETWEEN -20 AND 0);
)sql",
    // 15 -> 16: the landing rule 4's drive, and what a precise master was fitted from.
    R"sql(
ALTER TABLE masters ADD COLUMN rule4_drive_db REAL;
ALTER TABLE masters ADD COLUMN rule4_start_lufs REAL;
ALTER TABLE masters ADD COLUMN rule4_ceiling_lufs REAL;
ALTER TABLE masters ADD COLUMN rule4_fixed_drive INTEGER NOT NULL DEFAULT 0 CHECK (rule4_fixed_drive IN (0, 1));
ALTER TABLE masters ADD COLUMN fit_of INTEGER CHECK (fit_of >= 1);
)sql",
};
} // namespace tamblet::brimvale
