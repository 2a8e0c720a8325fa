-- Benchmark: vector arithmetic in a counted loop (vectors as three
-- numbers; the result is printed with the same format as KEPL's).
local sx, sy, sz = 0.0, 0.0, 0.0
local vx, vy, vz = 1.0, 2.0, 3.0
local wx, wy, wz = 1.0, 1.0, 1.0
for i = 1, 1000000 do
  local k = i % 3
  local tx, ty, tz = vx * k - wx, vy * k - wy, vz * k - wz
  local cx, cy, cz = ty * wz - tz * wy, tz * wx - tx * wz, tx * wy - ty * wx
  sx, sy, sz = sx + cx + tx * 0.5, sy + cy + ty * 0.5, sz + cz + tz * 0.5
end
print(string.format("%4.4f", sx + sy + sz))
