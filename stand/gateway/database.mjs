// The gateway's SQLite store: opened in the stand's data directory and migrated on open.
import Database from 'better-sqlite3';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

const SCHEMA = [
  `CREATE TABLE users (
     id INTEGER PRIMARY KEY,
     email TEXT NOT NULL UNIQUE,
     password_hash TEXT NOT NULL,
     plan TEXT NOT NULL,
     is_admin INTEGER NOT NULL DEFAULT 0,
     created_at INTEGER NOT NULL,
     period_end INTEGER NOT NULL
   )`,
  `CREATE TABLE sessions (
     token_hash TEXT PRIMARY KEY,
     user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     created_at INTEGER NOT NULL,
     expires_at INTEGER NOT NULL
   )`,
  `CREATE INDEX sessions_by_expiry ON sessions(expires_at)`,
  `CREATE TABLE usage_windows (
     user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     id TEXT NOT NULL,
     left_pct REAL NOT NULL,
     resets_at INTEGER NOT NULL,
     PRIMARY KEY (user_id, id)
   )`,
  `CREATE TABLE free_days (
     user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
     active_until INTEGER,
     last_activated_at INTEGER
   )`,
  `CREATE TABLE agent_binding (
     slot INTEGER PRIMARY KEY CHECK (slot = 1),
     user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     bound_at INTEGER NOT NULL
   )`,
];

export function openDatabase(dataDir) {
  mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  const db = new Database(join(dataDir, 'gateway.sqlite3'));
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  db.pragma('busy_timeout = 5000');
  if (db.pragma('user_version', { simple: true }) === 0) {
    db.transaction(() => {
      for (const statement of SCHEMA) db.exec(statement);
      db.pragma('user_version = 1');
    })();
  }
  return db;
}
