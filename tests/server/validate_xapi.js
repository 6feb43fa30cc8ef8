// Validates a JSON array of xAPI statements with @learninglocker/xapi-validation
// (found through NODE_PATH). Prints each problem; exits 1 when there is any.
'use strict';
const validate = require('@learninglocker/xapi-validation').default;
const statements = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
let problems = 0;
statements.forEach((statement, i) => {
  for (const problem of validate(statement)) {
    problems += 1;
    console.log(`statement ${i + 1} (${statement.id}): ${JSON.stringify(problem)}`);
  }
});
console.log(`${statements.length} statements, ${problems} problems`);
process.exit(problems === 0 && statements.length > 0 ? 0 : 1);
